#pragma once
// Shared set-up of the control tests: a shown window whose root container has the focus and keeps its hits,
// a resource file in memory, 'PIXM' items written byte by byte, and pixel comparisons.
#include "ViewTest.h"
#include "GraphicsTest.h"
#include "TestLoop.h"
#include "UApplication.h"
#include <functional>
#include <string>
#include <vector>

typedef std::vector<u8> Bytes;

// A length-prefixed copy of a text.
struct SPStr {
	u8 text[256];
	explicit SPStr(const std::string &inText);
	operator const u8 *() const { return text; }
};

// A document window (or the given layer), shown and in front, with a root container; hits stay in its queue.
class StControlWindow {
public:
	explicit StControlWindow(u16 inLayer = windowLayer_Document, const SRect &inContent = SRect(0, 0, 400, 300));
	~StControlWindow();
	void Mouse(u32 inMsg, s32 inX, s32 inY, u16 inMods = 0);
	void KeyDown(u16 inCode, u16 inChar = 0, u16 inMods = 0);
	// The hits queued within the milliseconds (the loop runs that long when none comes).
	std::vector<SHitMsgData> HitsWithin(u32 inMillisecs);
	CWindow *window;
	CContainerView *root;
};

// A view-less handler that records refreshes and hits.
class CRecordingHandler : public CViewHandler {
public:
	void HandleRefresh(CView *, const SRect &inRect) override { refreshes.push_back(inRect); }
	void HandleHit(CView *, const SHitMsgData &inHit) override { hits.push_back(inHit); }
	std::vector<SRect> refreshes;
	std::vector<SHitMsgData> hits;
};

// Makes a view visible and active under a recording handler.
void Activate(CView *inView);

// An empty resource file in memory at the end of the search chain; items are added to it.
class StTestRez {
public:
	StTestRez();
	~StTestRez();
	void Add(u32 inType, s32 inID, const Bytes &inData);
	TRez rez;
	Bytes file;
};

// A one-layer 8-bit 'PIXM' item of one colour (0xRRGGBB).
Bytes SolidPixmap(u32 inWidth, u32 inHeight, u32 inRGB);

// True when both images have the same pixels over the rectangle.
bool SamePixels(TImage inA, TImage inB, const SRect &inRect);
// The number of pixels of the rectangle that differ from the colour.
u32 CountOther(TImage inImage, const SRect &inRect, u32 inColor);

// Runs each step once, after its milliseconds, from the framework's loop (one-shot timers).
class CTimedSteps {
public:
	~CTimedSteps();
	void At(u32 inMillisecs, std::function<void()> inStep);
private:
	struct SStep {
		std::function<void()> run;
		TTimer timer;
	};
	static void Fire(void *inContext, void *, u32, const void *, u32);
	std::vector<SStep *> mSteps;
};
