#pragma once
// Buttons that show icons: a button face with an 'ICON' item and an optional title that also answers the
// keyboard with a flash, and a face-less button drawn only as one of three icons.
#include "CView.h"
#include "URez.h"

struct SIconButtonInfo;

class CIconButtonView : public CView {
public:
	CIconButtonView(CViewHandler *inHandler, const SRect &inBounds);
	// Copies the length-prefixed title (none for null); the button owns the font from here on (null: default).
	CIconButtonView(CViewHandler *inHandler, const SRect &inBounds, u32 inCommandID, const u8 *inTitle, s32 inIconID,
		u16 inOptions, TFontDesc inFont);
	~CIconButtonView() override;
	bool SetEnable(bool inEnable) override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	void MouseDown(const SMouseMsgData &inMsg) override;
	void MouseUp(const SMouseMsgData &inMsg) override;
	void MouseEnter(const SMouseMsgData &inMsg) override;
	void MouseLeave(const SMouseMsgData &inMsg) override;
	bool KeyDown(const SKeyMsgData &inMsg) override;
	void Timer(TTimer inTimer) override;
	bool ChangeState(u16 inState) override;
	virtual void SetTitle(const void *inData, u32 inSize);
	virtual void SetFont(TFontDesc inFont);	// the button owns the font from here on
	virtual void SetOptions(u16 inOptions);	// the drawer's layout options
	virtual void Flash();

	THdl mTitle;
	TFontDesc mFont;
	StRezLoader mRez;
	TTimer mFlashTimer;
	u16 mOptions;
	u8 mIsHilited : 1;
	u8 mIsFlashHilited : 1;
	u8 mIsAltHit : 1;
	u8 mIsDrawDisabled : 1;

private:
	void UpdateDisabled();
	void DrawLook(TImage inImage, const SIconButtonInfo &inInfo) const;
};

class CSimpleIconButtonView : public CView {
public:
	CSimpleIconButtonView(CViewHandler *inHandler, const SRect &inBounds);
	~CSimpleIconButtonView() override;
	bool SetEnable(bool inEnable) override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	void MouseDown(const SMouseMsgData &inMsg) override;
	void MouseUp(const SMouseMsgData &inMsg) override;
	void MouseEnter(const SMouseMsgData &inMsg) override;
	void MouseLeave(const SMouseMsgData &inMsg) override;
	bool ChangeState(u16 inState) override;
	// The button owns the icons from here on; any may be null.
	virtual void SetIcons(TIcon inNormal, TIcon inDisabled, TIcon inPressed);
	// A missing id gives no icon for that look.
	void SetIconIDs(s32 inNormal, s32 inDisabled, s32 inPressed);

	TIcon mEnabledIcon;
	TIcon mDisabledIcon;
	TIcon mHilitedIcon;
	u8 mIsHilited : 1;
	u8 mIsDrawDisabled : 1;

private:
	void UpdateDisabled();
};
