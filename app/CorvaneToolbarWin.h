#pragma once
// The main window "Corvane Connect": a row of icon buttons, the banner and the status line.
#include "CorvaneAccess.h"
#include "CorvaneBannerWin.h"

class CIconButtonView;

// The status line: a sunken box with the status text, or for two seconds the alternate one.
class CMyConnectedInfoView : public CView {
public:
	CMyConnectedInfoView(CViewHandler *inHandler, const SRect &inBounds);
	~CMyConnectedInfoView() override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	void MouseDown(const SMouseMsgData &inMsg) override;
	void Timer(TTimer inTimer) override;

	void SetText(const void *inText, u32 inSize);
	void SetAltText(const void *inText, u32 inSize);	// none for a zero size
	void ShowAltText();
	bool IsShowingAltText() const { return mTimer != nullptr; }

	THdl mAltText;
	u32 mAltTextSize;
	THdl mText;
	u32 mTextSize;
	TFontDesc mFont;
	TTimer mTimer;
};

// What the status line shows, gathered by the application.
struct SMyInfoBarState {
	bool isConnected;
	const u8 *serverName;	// length-prefixed
	u32 userCount;
	u32 activeTasks;
	u32 queuedTasks;
	const u8 *firstTaskDesc;	// length-prefixed, null when there is no task
};

// The row's measures.
enum : s32 { kToolbarButtonsTop = 5, kToolbarImageTopBelowButtons = 33, kToolbarStatusHeight = 15 };
enum : s32 { kToolbarChromeHeight = 48 };	// the button row of 24, twice 4, and 16 for the status line

class CMyNewToolbarWin : public CMyBannerWin {
public:
	CMyNewToolbarWin();	// hidden; News and Files disabled; Broadcast, New User and Open User hidden
	// Shows the image (or, without one, an empty image area) and fits the window to it; false, changing nothing,
	// when the image does not decode. With the buttons on top the top edge stays, else the bottom edge.
	bool SetImageHdl(THdl inImage, u32 inType, const u8 *inLink, const u8 *inTooltip, u8 inResolveLevel);
	void SetViewsPosition();	// after mButtonsTop changed
	void SetIconButton(CView *inButton, s32 &ioLeft, s32 inTop);
	// Chat with privilege 9 or 10; Broadcast 32, New User 14, Open User 16 visible; Next Ad while no fetch lives.
	void SetAccess(const SMyUserAccess &inAccess, u32 inBannerTasks);
	void UpdateInfoBar(const SMyInfoBarState &inState);
	void SetStatusText(const u8 *inText);	// length-prefixed

	u8 mButtonHeight, mButtonWidth, mButtonSpace, mButtonDepl;
	bool mButtonsTop;	// the option to put the toolbar buttons on top
	s32 mImageHeight;	// the image scroller's height, 0 without an image
	struct {
		CIconButtonView *optionsBtn, *disconnectBtn, *serversBtn, *broadcastBtn, *newsBtn, *chatBtn, *filesBtn,
			*usersBtn, *tasksBtn, *newUserBtn, *openUserBtn, *bannerNextBtn, *aboutBtn, *quitBtn;
		CMyConnectedInfoView *connectInfo;
	} mViews;
};
