/*
 * Implements the helpers declared in ControlTest.h. These are a length-prefixed string, and a
 * shown, modal-flagged window whose root gets mouse and key messages straight through
 * HandleMessage and whose queued hits HitsWithin drains. There is also a resource file held in
 * memory, a byte-by-byte builder of one-colour 'PIXM' items, pixel comparisons, and one-shot timed
 * steps. StControlWindow waits in its constructor until the root container is focused, so later
 * calls can rely on keys reaching it.
 */
#include "ControlTest.h"
#include "TestRez.h"
#include "TestLoop.h"
#include "UApplication.h"
#include "UMemory.h"
#include "URez.h"
#include "UTimer.h"
#include <cstring>

SPStr::SPStr(const std::string &inText)
{
	// Clamps to 255, the most one length byte can hold, and flags the text as too long instead of
	// overrunning the 256-byte buffer.
	size_t size = inText.size() < 255 ? inText.size() : 255;
	EXPECT_EQ(size, inText.size()) << "longer than a length byte can say";
	text[0] = (u8)size;
	std::memcpy(text + 1, inText.data(), size);
}

// The comma operator runs TestApp() first, so the application exists before the window is created;
// the window sits at (100, 100) with the content's size.
StControlWindow::StControlWindow(u16 inLayer, const SRect &inContent)
	: window((TestApp(), new CWindow(SRect(100, 100, 100 + inContent.GetWidth(), 100 + inContent.GetHeight()),
		inLayer))),
	  root(new CContainerView(window, inContent))
{
	// Modal, so hits stay in the window's queue for HitsWithin instead of going to the
	// application.
	window->mIsModal = 1;
	root->SetVisible(true);
	UWindow::SetVisible(window->mWindow, 1);
	// Waits for the shown window's activation to focus the root before any test input is sent.
	RunLoopUntil([this] { return root->mState == viewState_Focused; });
	EXPECT_EQ(root->mState, viewState_Focused);
}

StControlWindow::~StControlWindow()
{
	delete window;
	UApplication::Process();
}

void StControlWindow::Mouse(u32 inMsg, s32 inX, s32 inY, u16 inMods)
{
	// Moves carry no button; every other message uses the left button.
	SMouseMsgData m = MouseAt(inX, inY, inMsg == msg_MouseMove ? 0 : mouseButton_Left, inMods);
	window->HandleMessage(nullptr, inMsg, &m, sizeof(m));
}

void StControlWindow::KeyDown(u16 inCode, u16 inChar, u16 inMods)
{
	SKeyMsgData k = Key(inCode, inChar, inMods);
	window->HandleMessage(nullptr, msg_KeyDown, &k, sizeof(k));
}

std::vector<SHitMsgData> StControlWindow::HitsWithin(u32 inMillisecs)
{
	RunLoopUntil([this] { return window->HasHit(); }, inMillisecs);
	RunLoopUntil([] { return false; }, 50);	// a second hit close behind the first
	std::vector<SHitMsgData> hits;
	SHitMsgData hit;
	while (window->GetHit(hit, 0)) hits.push_back(hit);
	return hits;
}

void Activate(CView *inView)
{
	inView->SetVisible(true);
	inView->ChangeState(viewState_Active);
}

namespace {

// Appends the value big-endian in inBytes bytes, e.g. 0x0102 with 2 gives 01 02.
void Put(Bytes &ioData, u32 inValue, int inBytes)
{
	for (int i = inBytes - 1; i >= 0; i--) ioData.push_back((u8)(inValue >> (8 * i)));
}

}

StTestRez::StTestRez() : file(1, 0)	// items never start at offset 0
{
	rez = NewMemoryRez(file, true);
	URez::AddSearchChainEnd(rez);
}

StTestRez::~StTestRez()
{
	URez::Dispose(rez);
}

// The offset is the file's size before the append, so items lie back to back after the leading
// byte.
void StTestRez::Add(u32 inType, s32 inID, const Bytes &inData)
{
	u32 offset = (u32)file.size();
	file.insert(file.end(), inData.begin(), inData.end());
	URez::AddItem(rez, inType, inID, 0, (u32)inData.size(), offset, true);
}

Bytes SolidPixmap(u32 inWidth, u32 inHeight, u32 inRGB)
{
	Bytes b(14, 0);
	Put(b, 1, 2);
	// Rows are padded up to a multiple of 4 bytes, e.g. width 5 gives 8.
	u32 rowBytes = (inWidth + 3) & ~3u;
	Put(b, inWidth, 4);
	Put(b, inHeight, 4);
	Put(b, rowBytes, 4);
	Put(b, 0, 4);
	Put(b, 0, 4);	// colour table at the start of the data area
	Put(b, 4, 4);	// rows after its one entry
	Put(b, 0, 4);
	Put(b, 0, 4);	// transparent colour, unused
	Put(b, 0, 2);
	Put(b, 1, 2);	// colour count
	Put(b, 0, 4);
	b.push_back(8);	// depth
	Put(b, 0, 4);
	b.push_back(0);	// flags
	Put(b, 0, 2);
	// Shifting 0xRRGGBB left by 8 puts red, green, blue, then 0 into the big-endian word.
	Put(b, inRGB << 8, 4);	// red, green, blue, 0
	// Zeroed pixel data, so every 8-bit pixel is index 0, the single colour entry.
	b.insert(b.end(), (size_t)rowBytes * inHeight, 0);
	return b;
}

bool SamePixels(TImage inA, TImage inB, const SRect &inRect)
{
	for (s32 y = inRect.top; y < inRect.bottom; y++)
		for (s32 x = inRect.left; x < inRect.right; x++)
			if (PixelAt(inA, x, y) != PixelAt(inB, x, y)) return false;
	return true;
}

u32 CountOther(TImage inImage, const SRect &inRect, u32 inColor)
{
	// The area minus the matching pixels; e.g. a 10 by 10 rectangle with 97 matches gives 3.
	return (u32)(inRect.GetWidth() * inRect.GetHeight()) - CountPixels(inImage, inRect, inColor);
}

// Each timer is disposed before its step is deleted, so none can fire into freed memory; steps
// that already ran are owned here until now.
CTimedSteps::~CTimedSteps()
{
	for (SStep *s : mSteps) {
		UTimer::Dispose(s->timer);
		delete s;
	}
}

void CTimedSteps::At(u32 inMillisecs, std::function<void()> inStep)
{
	// The step is allocated and listed before its timer starts, so the context pointer Fire
	// receives stays valid until the destructor.
	SStep *s = new SStep{std::move(inStep), nullptr};
	mSteps.push_back(s);
	s->timer = UTimer::StartNew(Fire, s, inMillisecs, 0);
}

void CTimedSteps::Fire(void *inContext, void *, u32, const void *, u32)
{
	static_cast<SStep *>(inContext)->run();
}
