#pragma once
// The agreement: a modal window with the server's image and text, Agree (1) at the end of the text and Disagree (2).
#include "CorvaneBannerWin.h"

class CButtonView;
class CTextView;

enum : u32 { kAgreementHit_Agree = 1, kAgreementHit_Disagree = 2 };

class CMyAgreementWin : public CMyBannerWin {
public:
	CMyAgreementWin();	// hidden, titled "Agreement", 400 x 10
	~CMyAgreementWin() override;
	// The image at the top with a margin of 10, Agree and Disagree below it; false when it does not decode.
	bool SetImageHdl(THdl inImage, u32 inType, const u8 *inLink, const u8 *inTooltip, u8 inResolveLevel);
	// After SetImageHdl when both came: the text below the image, Agree only at the text's end. The window
	// takes the handle.
	void SetTextHdl(THdl inText);

	// Shows the window and runs it modally while inWhile answers true: Agree or Disagree answers its id; the
	// condition going false, quit, or the window's deletion answers 0 (then the window must not be touched:
	// outAlive says whether it still exists). One agreement at a time: a second Process answers 0 at once.
	typedef bool (*TWhileProc)(void *inContext);
	u32 Process(TWhileProc inWhile, void *inContext, bool *outAlive = nullptr);
	static CMyAgreementWin *GetRunning();	// the window in Process, or null

	CScrollerView *mTextScrollerView;
	CTextView *mTextView;
	CButtonView *mAgreeBtn;
	CButtonView *mDisagreeBtn;

private:
	void PlaceButtonsUnder(s32 inHeight);
	bool *mAlive;
};
