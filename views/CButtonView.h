#pragma once
// Push buttons: pressed while the mouse is held in them, they report on release inside or, from the keyboard,
// after a short flash; and the builders of the usual 80 x 24 dialog buttons.
#include "CView.h"

class CButtonView;
class CContainerView;
struct SButtonInfo;

// One button for the builders.
struct SButtons {
	u32 id;
	const u8 *title;	// length-prefixed
	u32 options;
	CButtonView **outBtn;	// null, or where the made button is stored
};
enum {
	buttonOpt_CommandID = 1,	// the id is a command id, else the view id
	buttonOpt_Plain = 2,
	buttonOpt_Default = 4,
	buttonOpt_Cancel = 8
};

enum { kButtonFlashTime = 150 };	// milliseconds

class CButtonView : public CView {
public:
	CButtonView(CViewHandler *inHandler, const SRect &inBounds);
	// Copies the length-prefixed title (none for null); the button owns the font from here on (null: default).
	CButtonView(CViewHandler *inHandler, const SRect &inBounds, u32 inCommandID, const u8 *inTitle, bool inDefault,
		TFontDesc inFont);
	~CButtonView() override;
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
	virtual void SetDefault(bool inDefault);	// the look only: the container's default view is not changed
	virtual void Flash();

	// False, making nothing, without a container or a description, or for an unusable option combination.
	static bool BuildButton(CContainerView *inContainer, const SRect &inRect, const SButtons *inButton);
	// The pair is one default and one cancel entry, in either order.
	static bool BuildButtons(CContainerView *inContainer, const SRect &inRect, const SButtons *inPair);

	THdl mTitle;
	TFontDesc mFont;
	TTimer mFlashTimer;
	u8 mIsDefault : 1;
	u8 mIsFocused : 1;
	u8 mIsHilited : 1;
	u8 mIsFlashHilited : 1;
	u8 mIsAltHit : 1;
	u8 mIsDrawDisabled : 1;

protected:
	void UpdateActive();

private:
	void DrawLook(TImage inImage, const SButtonInfo &inInfo) const;
	static CButtonView *Make(CContainerView *inContainer, const SRect &inRect, const SButtons &inButton);
};
