#pragma once
// A row of tabs over a framed content area that shows the current tab's view. The tab views are owned; only
// the current one is drawn, gets events and takes part in focus navigation.
#include "CView.h"
#include "CViewContainer.h"
#include <vector>

struct STabRow {
	CView *view;	// null until set
	THdl title;	// the title's bytes, no length byte
	u16 width;
};

enum : u16 { kAppendTab = 0xFFFF };

class CTabbedView : public CView, public CMultiViewContainer {
public:
	CTabbedView(CViewHandler *inHandler, const SRect &inBounds);
	~CTabbedView() override;

	// Before the given tab (1-based); a number above the count appends, 0 inserts first.
	void InsertTab(u16 inTab, const void *inTitle, u32 inLength);
	void AddTab(const u8 *inTitle);	// length-prefixed
	void SetFont(TFontDesc inFont);	// owned from here on; set it before adding tabs, widths are not remeasured
	void SetTabView(u16 inTab, CView *inView);	// deletes the view the tab held
	void SetCurrentTab(u16 inTab);	// sends no hit
	void RefreshContent();
	void RefreshTabs(u16 inFrom, u16 inTo);

	bool SetBounds(const SRect &inBounds) override;
	bool SetEnable(bool inEnable) override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	void MouseDown(const SMouseMsgData &inMsg) override;
	void MouseUp(const SMouseMsgData &inMsg) override;
	void MouseEnter(const SMouseMsgData &inMsg) override;
	void MouseMove(const SMouseMsgData &inMsg) override;
	void MouseLeave(const SMouseMsgData &inMsg) override;
	bool KeyDown(const SKeyMsgData &inMsg) override;
	void KeyUp(const SKeyMsgData &inMsg) override;
	bool KeyRepeat(const SKeyMsgData &inMsg) override;
	void DragEnter(const SDragMsgData &inMsg) override;
	void DragMove(const SDragMsgData &inMsg) override;
	void DragLeave(const SDragMsgData &inMsg) override;
	bool Drop(const SDragMsgData &inMsg) override;
	bool ChangeState(u16 inState) override;
	bool TabFocusNext() override;
	bool TabFocusPrev() override;

	void HandleRemove(CView *inView) override;
	void HandleRefresh(CView *inView, const SRect &inRect) override;
	void HandleHit(CView *inView, const SHitMsgData &inHit) override;
	void HandleGetScreenDelta(CView *inView, s32 &outH, s32 &outV) override;
	void HandleCaptureMouse(CView *inView) override;
	void HandleReleaseMouse(CView *inView) override;
	TWindow HandleGetOwningWindow() override;

	virtual void DrawTab(TImage inImage, const SRect &inRect, const void *inTitle, u32 inLength,
		const SColor &inOutline, const SColor &inFill, const SColor &inLight, const SColor &inShade,
		const SColor &inText);
	virtual void DrawEnabledTab(TImage inImage, const SRect &inRect, const void *inTitle, u32 inLength, bool inOn);
	virtual void DrawDisabledTab(TImage inImage, const SRect &inRect, const void *inTitle, u32 inLength, bool inOn);
	virtual u16 GetTabWidth(const void *inTitle, u32 inLength);
	virtual s32 GetTabLeft(u16 inTab);
	virtual s32 GetTabRight(u16 inTab);
	virtual void GetTabRect(u16 inTab, SRect &outRect);
	virtual u16 PointToTab(SPoint inPoint, SRect *outRect);	// 0 when no tab holds it

	std::vector<STabRow> mTabInfo;
	TFontDesc mFont;
	u16 mTabCount;
	u16 mCurrentTab;
	u16 mTabHeight;
	u16 mHilitedTab;
	u16 mMouseCaptureTab;
	u8 mMouseDownInTabs : 1;
	u8 mIsDrawDisabled : 1;

private:
	SRect ContentArea() const;
	CView *CurrentView() const;
	void CheckTab(u16 inTab) const;
	bool UpdateDrawDisabled();
	void PassMouseMove(const SMouseMsgData &inMsg);
	void TrackTabs(SPoint inPoint);
	void DrawTitledTab(TImage inImage, u16 inTab, const SRect &inRect, bool inOn);
	void DrawFrame(TImage inImage, const SRect &inCurrentTab);
	void DrawCurrentView(TImage inImage, const SRect &inUpdate, u32 inDepth);
	template <class M> M ToContent(const M &inMsg) const;
};
