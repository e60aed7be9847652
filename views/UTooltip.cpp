/*
 * Drives one shared tooltip window through a state machine kept in file-level globals. Init builds
 * the window and two timers. Activate places the tip below the view in screen coordinates and then
 * either shows it at once or starts the delay timer. The shared timer handler turns Pending into
 * Shown, or JustHidden into Idle. Hide moves a shown tip to JustHidden and starts the grace timer.
 * Until Init has made the window, Activate, Hide and HideFor do nothing, and the window's
 * destructor clears the globals.
 */
#include "UTooltip.h"
#include "CWindow.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UMemory.h"
#include "UTimer.h"

namespace {

const u32 kTipFontSize = 9;
const s32 kTipPadWidth = 7;
const s32 kTipPadHeight = 3;
const s32 kTipGap = 3;	// between the view's bottom and the tip
const u16 kTipStyle = 1;

class _TTCToolTipView : public CView {
public:
	_TTCToolTipView(CViewHandler *inHandler, const SRect &inBounds);
	~_TTCToolTipView() override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;

	TFontDesc mFont;
	// Length-prefixed: byte 0 holds the count, so at most 255 characters fit. Activate copies the
	// count plus one.
	u8 mText[256];
};

class _TTCToolTipWin : public CWindow {
public:
	_TTCToolTipWin();
	~_TTCToolTipWin() override;
	void RecalcDims();

	_TTCToolTipView *mTipView;
	SRect mTarget;	// the view's bounds on the screen
};

// Disabled stays until SetEnable(true), and the window's destructor leaves it in place.
u16 _TTTooltipState = tooltipState_Idle;
_TTCToolTipWin *_TTToolTipWin = nullptr;
TWindow _TTWin = nullptr;
TTimer _TTToolTipTimer = nullptr;
TTimer _TTToolTipTimeoutTimer = nullptr;
const CView *_TTOwner = nullptr;	// the view the waiting or shown tip is for

_TTCToolTipView::_TTCToolTipView(CViewHandler *inHandler, const SRect &inBounds)
	: CView(inHandler, inBounds), mFont(nullptr)
{
	mText[0] = 0;
	mFont = UFontDesc::New((const void *)(intptr_t)fontID_System, 0, kTipFontSize, 0);
	UFontDesc::SetColor(mFont, color_Black);
}

_TTCToolTipView::~_TTCToolTipView()
{
	UFontDesc::Dispose(mFont);
}

void _TTCToolTipView::Draw(TImage inImage, const SRect &, u32)
{
	UGraphics::SetFont(inImage, mFont);
	// The text is centred in the whole view. The view's sticky sizing stretches it with the
	// window, so the text stays centred when RecalcDims resizes the window.
	UGraphics::DrawText(inImage, mBounds, mText + 1, mText[0], 0, align_CenterHoriz | align_CenterVert);
}

// Starts with empty placeholder bounds; RecalcDims gives the window its real size from the text.
_TTCToolTipWin::_TTCToolTipWin()
	: CWindow(SRect(0, 100, 0, 100), windowLayer_Popup, 0, kTipStyle), mTipView(nullptr), mTarget(kZeroRect)
{
	UWindow::SetBackColor(mWindow, color_cadmium_lemon);
	mTipView = new _TTCToolTipView(this, SRect(0, 100, 0, 100));
	mTipView->mSizing = sizing_RightSticky | sizing_BottomSticky;
	mTipView->SetVisible(true);
}

// The window list deletes every window at the end of the run; nothing may reach this one after that.
_TTCToolTipWin::~_TTCToolTipWin()
{
	if (_TTToolTipTimer) UTimer::Stop(_TTToolTipTimer);
	if (_TTToolTipTimeoutTimer) UTimer::Stop(_TTToolTipTimeoutTimer);
	_TTToolTipWin = nullptr;
	_TTWin = nullptr;
	_TTOwner = nullptr;
	if (_TTTooltipState != tooltipState_Disabled) _TTTooltipState = tooltipState_Idle;
}

void _TTCToolTipWin::RecalcDims()
{
	TImage image = UGraphics::GetDummyImage();
	UGraphics::SetFont(image, mTipView->mFont);
	// Example: text 60 pixels wide in a 12-pixel font gives a 67 by 15 window. Its top is 3 pixels
	// below the target's bottom, and it is then centred across the target.
	s32 w = (s32)UGraphics::GetTextWidth(image, mTipView->mText + 1, mTipView->mText[0]) + kTipPadWidth;
	s32 h = (s32)UGraphics::GetFontHeight(image) + kTipPadHeight;
	SRect r(0, mTarget.bottom + kTipGap, w, mTarget.bottom + kTipGap + h);
	r.CenterHoriz(mTarget);
	SetBounds(r);
	UWindow::Refresh(mWindow);
}

void _TTTimerHandler(void *, void *inObject, u32, const void *, u32)
{
	TTimer timer = (TTimer)inObject;
	// Both timers share this handler and are told apart by the object passed in. A firing that
	// finds the state already changed is ignored.
	if (timer == _TTToolTipTimer && _TTTooltipState == tooltipState_Pending && _TTWin) {
		UWindow::SetVisible(_TTWin, 1);
		_TTTooltipState = tooltipState_Shown;
	} else if (timer == _TTToolTipTimeoutTimer && _TTTooltipState == tooltipState_JustHidden) {
		_TTTooltipState = tooltipState_Idle;
	}
}

// The caller sets the state; this only hides the window and starts the grace timer. After
// SetEnable disables tooltips, that timer's firing finds no JustHidden state and changes nothing.
void HideShown()
{
	UWindow::SetVisible(_TTWin, 0);
	UTimer::Start(_TTToolTipTimeoutTimer, kTooltipGrace, 0);
}

}

void UTooltip::Init()
{
	// Timers made earlier are kept, so a second Init after the window's destruction reuses them.
	if (_TTToolTipWin) return;
	if (!_TTToolTipTimer) _TTToolTipTimer = UTimer::New(_TTTimerHandler, nullptr);
	if (!_TTToolTipTimeoutTimer) _TTToolTipTimeoutTimer = UTimer::New(_TTTimerHandler, nullptr);
	_TTToolTipWin = new _TTCToolTipWin;
	_TTWin = _TTToolTipWin->mWindow;
}

void UTooltip::Activate(CView *inView, const u8 *inText)
{
	if (!inText || !inText[0] || _TTTooltipState == tooltipState_Disabled || !_TTToolTipWin) return;
	SRect &target = _TTToolTipWin->mTarget;
	// Shifts the view's bounds by its screen delta, so the tip lands under the view wherever its
	// window sits.
	target = inView->mBounds;
	s32 dh, dv;
	inView->GetScreenDelta(dh, dv);
	target = SRect(target.left + dh, target.top + dv, target.right + dh, target.bottom + dv);
	UMemory::Copy(_TTToolTipWin->mTipView->mText, inText, (u32)inText[0] + 1);
	_TTToolTipWin->RecalcDims();
	_TTOwner = inView;
	// While Shown or JustHidden, the grace period holds: the new text shows at once and the return
	// to Idle is cancelled. Otherwise the delay restarts, so moving between views before it fires
	// postpones the tip.
	if (_TTTooltipState == tooltipState_Shown || _TTTooltipState == tooltipState_JustHidden) {
		UTimer::Stop(_TTToolTipTimeoutTimer);
		UWindow::SetVisible(_TTWin, 1);
		_TTTooltipState = tooltipState_Shown;
	} else {
		UTimer::Stop(_TTToolTipTimer);
		_TTTooltipState = tooltipState_Pending;
		UTimer::Start(_TTToolTipTimer, kTooltipDelay, 0);
	}
}

void UTooltip::Hide()
{
	if (!_TTToolTipWin) return;
	// Stops a waiting tip's delay; only a shown tip moves to JustHidden.
	UTimer::Stop(_TTToolTipTimer);
	if (_TTTooltipState != tooltipState_Shown) return;
	_TTTooltipState = tooltipState_JustHidden;
	HideShown();
}

void UTooltip::HideFor(const CView *inView)
{
	if (!inView || inView != _TTOwner) return;
	// Clears the owner first, so a repeated HideFor for the same view does nothing.
	_TTOwner = nullptr;
	if (_TTTooltipState == tooltipState_Pending || _TTTooltipState == tooltipState_Shown) Hide();
}

u16 UTooltip::GetState()
{
	return _TTTooltipState;
}

// Disabling also stops a tip still waiting: it would otherwise appear, and re-enable tooltips, a moment later.
void UTooltip::SetEnable(bool inEnable)
{
	if (inEnable) {
		// Enabling changes only the Disabled state.
		if (_TTTooltipState == tooltipState_Disabled) _TTTooltipState = tooltipState_Idle;
		return;
	}
	if (_TTToolTipWin) {
		UTimer::Stop(_TTToolTipTimer);
		if (_TTTooltipState == tooltipState_Shown) HideShown();
	}
	_TTTooltipState = tooltipState_Disabled;
}

bool UTooltip::IsEnabled()
{
	return _TTTooltipState != tooltipState_Disabled;
}
