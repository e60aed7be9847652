// The framework side of the drag tests: a window "Drops" (content at 100, 100, 400 x 200) with two text views,
// 1 at (20, 20, 180, 80) and 2 at (220, 20, 380, 80), that drag their text and take text and files, and view 3
// at (20, 120, 180, 180) that drags a promised file. Every drag, drop and promise is printed as one line.
#include "CContainerView.h"
#include "CView.h"
#include "CWindow.h"
#include "UApplication.h"
#include "UDragAndDrop.h"
#include "UFileSys.h"
#include "UGraphics.h"
#include "UKeyboard.h"
#include "UWindow_W.h"
#include "SceneApp.h"
#include <cstdio>
#include <string>

namespace {

const char kPromisedName[] = "promised.txt";
const char kPromisedContent[] = "kept promise";

std::string TempPath(const char *inName)
{
	char folder[MAX_PATH + 1];
	return std::string(folder, ::GetTempPathA(sizeof(folder), folder)) + inName;
}

// Set only while a text view's Track runs. Drop and ChooseAction compare against it with Equals to
// tell this program's own drag from a foreign one.
TDrag gOutgoing = nullptr;	// the program's own drag while it runs
// Reset before each Track. Drop sets it when a view takes the program's own text, and MouseDown
// reads it after Track returns.
u16 gOwnDropAction = dragAction_None;	// the action under which our own drag was taken

class CTextDragView : public CView {
public:
	CTextDragView(CViewHandler *inHandler, const SRect &inBounds, u32 inID, const char *inText)
		: CView(inHandler, inBounds), mText(inText)
	{
		mID = inID;
		SetVisible(true);
	}

	void Draw(TImage inImage, const SRect &, u32) override
	{
		UGraphics::SetInkColor(inImage, mIsDragWithin ? color_Yellow : color_Cyan);
		UGraphics::FillRect(inImage, mBounds);
	}

	void MouseDown(const SMouseMsgData &inMsg) override
	{
		StDrag drag;
		UDragAndDrop::AddTextFlavor(drag, 1, mText.data(), (u32)mText.size());
		gOutgoing = drag;
		gOwnDropAction = dragAction_None;
		// Blocks until the drag ends. Meanwhile the Drop of any view, this one included, may run.
		bool dropped = UDragAndDrop::Track(drag, inMsg.loc, nullptr);
		gOutgoing = nullptr;
		Say("track id=%u dropped=%d", (unsigned)mID, dropped ? 1 : 0);
		// Only a move of the program's own text into another view empties the source. An Alt copy
		// leaves the text in place.
		if (dropped && gOwnDropAction == dragAction_Move) {
			mText.clear();
			Say("text id=%u value=%s", (unsigned)mID, mText.c_str());
		}
	}

	void DragEnter(const SDragMsgData &inMsg) override
	{
		CView::DragEnter(inMsg);
		ChooseAction(inMsg);
		Say("enter id=%u text=%d files=%d", (unsigned)mID, UDragAndDrop::HasFlavor(inMsg.drag, kDragFlavor_Text) ? 1 : 0,
			UDragAndDrop::HasFlavor(inMsg.drag, kDragFlavor_Files) ? 1 : 0);
		Refresh();
	}
	void DragMove(const SDragMsgData &inMsg) override { ChooseAction(inMsg); }
	void DragLeave(const SDragMsgData &inMsg) override
	{
		CView::DragLeave(inMsg);
		Refresh();
	}

	bool Drop(const SDragMsgData &inMsg) override
	{
		TDrag d = inMsg.drag;
		bool own = UDragAndDrop::Equals(d, gOutgoing);
		// The program's own drag is refused over the view it started from.
		if (own && mIsSource) return false;
		bool taken = false;
		if (UDragAndDrop::HasFlavor(d, kDragFlavor_Files)) {
			taken = true;
			// The data size of item 1's file flavor is used as the number of files, which SayFile
			// then walks with 1-based indexes.
			u32 count = UDragAndDrop::GetFlavorDataSize(d, 1, kDragFlavor_Files);
			Say("files id=%u count=%u items=%u", (unsigned)mID, (unsigned)count, (unsigned)UDragAndDrop::GetItemCount(d));
			for (u32 i = 1; i <= count; i++) SayFile(d, i);
		}
		if (UDragAndDrop::HasFlavor(d, kDragFlavor_Text)) {
			taken = true;
			std::string text(UDragAndDrop::GetFlavorDataSize(d, 1, kDragFlavor_Text), '\0');
			// The buffer is sized first, then trimmed to the bytes GetFlavorData actually copied.
			text.resize(UDragAndDrop::GetFlavorData(d, 1, kDragFlavor_Text, &text[0], (u32)text.size(), 0));
			mText += text;
			if (own) gOwnDropAction = UDragAndDrop::GetDragAction(d);
			Say("text id=%u value=%s own=%d action=%u", (unsigned)mID, mText.c_str(), own ? 1 : 0,
				(unsigned)UDragAndDrop::GetDragAction(d));
		}
		return taken;
	}

	bool mIsSource = false;

private:
	void ChooseAction(const SDragMsgData &inMsg)
	{
		bool own = UDragAndDrop::Equals(inMsg.drag, gOutgoing);
		// A view counts as the source only while the program's own drag is over the view that
		// gSourceView names. CSourceTextView sets gSourceView around the drag.
		mIsSource = own && gSourceView == this;
		// Alt held gives a copy, otherwise a move.
		u16 action = (inMsg.mods & kMod_Alt) ? dragAction_Copy : dragAction_Move;
		// dragAction_None over the source view is what makes its Drop refuse.
		UDragAndDrop::SetDragAction(inMsg.drag, mIsSource ? (u16)dragAction_None : action);
	}
	void SayFile(TDrag inDrag, u32 inIndex)
	{
		TFileSysRef ref = UDragAndDrop::GetFileSysFlavor(inDrag, inIndex);
		char path[MAX_PATH * 2];
		// With no reference the printed path is empty.
		u32 n = ref ? _GetWinPath(ref, path, sizeof(path)) : 0;
		Say("file id=%u n=%u path=%s", (unsigned)mID, (unsigned)inIndex, std::string(path, n).c_str());
		if (ref) UFileSys::Dispose(ref);
	}

public:
	static const CTextDragView *gSourceView;
	std::string mText;
};

const CTextDragView *CTextDragView::gSourceView = nullptr;

// Drags a file that is made only when another program takes the drop.
class CPromiseView : public CView {
public:
	CPromiseView(CViewHandler *inHandler, const SRect &inBounds) : CView(inHandler, inBounds)
	{
		mID = 3;
		SetVisible(true);
	}

	void Draw(TImage inImage, const SRect &, u32) override
	{
		UGraphics::SetInkColor(inImage, color_Magenta);
		UGraphics::FillRect(inImage, mBounds);
	}

	void MouseDown(const SMouseMsgData &inMsg) override
	{
		::DeleteFileA(TempPath(kPromisedName).c_str());
		StDrag drag;
		// The length passed leaves out the terminator.
		UDragAndDrop::AddPromisedFileSysFlavor(drag, sizeof(kPromisedName) - 1, kPromisedName);
		// Send is called when another program takes the drop, with this view as its data.
		UDragAndDrop::SetSendHandler(drag, Send, this);
		bool dropped = UDragAndDrop::Track(drag, inMsg.loc, nullptr);
		Say("track id=3 dropped=%d", dropped ? 1 : 0);
	}

private:
	// Makes the file, and ends the work only in a later message, as a download would.
	static void Send(TDrag, u32 inItem, u32 inFlavor, void *, bool *outDone)
	{
		FILE *f = std::fopen(TempPath(kPromisedName).c_str(), "wb");
		if (f) {
			std::fputs(kPromisedContent, f);
			std::fclose(f);
		}
		Say("promise kept item=%u flavor=%u", (unsigned)inItem, (unsigned)inFlavor);
		// outDone is set only when the posted message's callback runs, after Send has returned.
		UApplication::PostMessage(100, nullptr, 0, 10, [](void *inDone, void *, u32, const void *, u32) {
			*(bool *)inDone = true;
		}, outDone, nullptr);
	}
};

// Records which text view a drag starts from while it runs.
class CSourceTextView : public CTextDragView {
public:
	using CTextDragView::CTextDragView;
	void MouseDown(const SMouseMsgData &inMsg) override
	{
		gSourceView = this;
		CTextDragView::MouseDown(inMsg);
		// Cleared once Track has returned, so only drags started by this view match it.
		gSourceView = nullptr;
	}
};

}

int main()
{
	return RunScene([] {
		CSceneApplication app;
		const SRect content(100, 100, 500, 300);
		CWindow *win = new CWindow(content, windowLayer_Document);
		// Length-prefixed title: the first byte, 5, is the length of "Drops".
		static const u8 kTitle[] = "\x05" "Drops";
		UWindow::SetTitle(win->mWindow, kTitle);
		// The root covers the whole content area, starting from its own origin at 0, 0.
		CContainerView *root = new CContainerView(win, SRect(0, 0, content.GetWidth(), content.GetHeight()));
		root->SetVisible(true);
		new CSourceTextView(root, SRect(20, 20, 180, 80), 1, "alpha");
		new CSourceTextView(root, SRect(220, 20, 380, 80), 2, "beta");
		new CPromiseView(root, SRect(20, 120, 180, 180));
		UWindow::SetVisible(win->mWindow, 1);
		Say("ready drops");
		app.Run();
	});
}
