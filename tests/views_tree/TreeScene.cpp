// The scene program of the end-to-end outline test: a window with one outline at a fixed screen place, its
// triangles from the product's data file; it prints the rows and the selection whenever they change.
//   tree_scene
#include "CColorView.h"
#include "CContainerView.h"
#include "CTreeView.h"
#include "CWindow.h"
#include "UGraphics.h"
#include "UWindow.h"
#include "SceneApp.h"
#include <string>

namespace {

enum { kWatchMillisecs = 100 };

struct SSceneNode {
	const char *name;
};

class CSceneTree : public CTreeView<SSceneNode> {
public:
	CSceneTree(CViewHandler *inHandler, const SRect &inBounds) : CTreeView<SSceneNode>(inHandler, inBounds, 240, 241) {}

	void ItemDraw(u32, u32, SSceneNode *inItem, STreeViewItem *inNode, TImage inImage, const SRect &inContent,
		const SRect &, u32) override
	{
		SColor ink = {0, 0, 0};
		// The selected row is drawn in white only while the tree has the focus; without the focus,
		// every row is drawn in black.
		if (inNode->bIsSelected && mState == viewState_Focused) ink = {0xFFFF, 0xFFFF, 0xFFFF};
		UGraphics::SetInkColor(inImage, ink);
		UGraphics::SetFont(inImage, nullptr);
		// The text is inset 2 pixels from the row's left and top.
		SRect text(inContent.left + 2, inContent.top + 2, inContent.right, inContent.bottom);
		UGraphics::DrawText(inImage, text, inItem->name, (u32)std::char_traits<char>::length(inItem->name), 0, 0);
	}
	void DisclosureChanged(u32, SSceneNode *inItem, u8 inState) override { Say("disc %s=%u", inItem->name, inState); }

	// Walks the visible rows from 1 through mListCount and maps each row to its tree index. If the
	// shown rows were Alpha, Beta and Gamma with Beta selected, the result would be
	// "rows=Alpha,Beta,Gamma sel=Beta".
	std::string State() const
	{
		std::string rows, selected;
		for (u32 r = 1; r <= mListCount; r++) {
			u32 index = ConvertListToTree(r);
			const char *name = GetTreeItem(index)->name;
			rows += (rows.empty() ? "" : ",") + std::string(name);
			if (mTreeView.GetItem(index)->bIsSelected) selected += (selected.empty() ? "" : ",") + std::string(name);
		}
		return "rows=" + rows + " sel=" + selected;
	}
};

// Open takes items by position: 0 is Alpha with children 1 to 3, 4 is Beta with b1 and b2, 7 is
// b21 under b2, and 8 is Gamma.
SSceneNode gNodes[] = {{"Alpha"}, {"a1"}, {"a2"}, {"a3"}, {"Beta"}, {"b1"}, {"b2"}, {"b21"}, {"Gamma"}};

class CTreeSceneApp : public CSceneApplication {
public:
	CTreeSceneApp() : CSceneApplication(kWatchMillisecs) {}

	void Open()
	{
		const SRect content(100, 100, 400, 350);
		CWindow *win = new CWindow(content, windowLayer_Document, 0);
		static const u8 kTitle[] = "\x07Outline";
		UWindow::SetTitle(win->mWindow, kTitle);
		CContainerView *root = new CContainerView(win, SRect(0, 0, content.GetWidth(), content.GetHeight()));
		root->SetVisible(true);
		// A colour view that covers the whole content is added before the tree.
		CColorView *ground = new CColorView(root, SRect(0, 0, content.GetWidth(), content.GetHeight()));
		ground->SetVisible(true);
		mTree = new CSceneTree(root, SRect(20, 20, 280, 230));
		mTree->SetBehaviour(itemBehav_SingleSelect | itemBehav_OpenHit | itemBehav_MoveSelect);
		mTree->SetCanFocus(true);
		mTree->SetVisible(true);
		// A parent of 0 adds the item at the top level. The index that comes back becomes the
		// parent of the next items, which makes b21 a third level under Beta and b2.
		u32 alpha = mTree->AddTreeItem(0, &gNodes[0], true);
		for (int i = 1; i <= 3; i++) mTree->AddTreeItem(alpha, &gNodes[i], false);
		u32 beta = mTree->AddTreeItem(0, &gNodes[4], true);
		mTree->AddTreeItem(beta, &gNodes[5], false);
		u32 b2 = mTree->AddTreeItem(beta, &gNodes[6], true);
		mTree->AddTreeItem(b2, &gNodes[7], false);
		mTree->AddTreeItem(0, &gNodes[8], false);
		UWindow::SetVisible(win->mWindow, 1);
	}

	void WindowHit(CWindow *, const SHitMsgData &inHit) override { Say("hit type=%u", (unsigned)inHit.type); }

private:
	void Watch() override
	{
		// Watch may run before Open has made the tree.
		if (!mTree) return;
		std::string state = mTree->State();
		// mLast starts empty, so the first poll always prints the rows; later polls print only
		// when the rows or the selection change.
		if (state == mLast) return;
		mLast = state;
		Say("%s", state.c_str());
	}

	CSceneTree *mTree = nullptr;
	std::string mLast;
};

}

int main()
{
	return RunScene([] {
		StSceneResources resources;	// outlives the window, whose icons it holds
		CTreeSceneApp app;
		app.Open();
		Say("ready");
		app.Run();
	});
}
