#pragma once
// The subject line along the bottom of a private chat window: "Subject:" and the chat's subject, pressed like a
// button; a click reports a hit.
#include "CView.h"

class CMySubjectView : public CView {
public:
	CMySubjectView(CViewHandler *inHandler, const SRect &inBounds);
	~CMySubjectView() override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	void MouseDown(const SMouseMsgData &inMsg) override;
	void MouseUp(const SMouseMsgData &inMsg) override;
	void MouseEnter(const SMouseMsgData &inMsg) override;
	void MouseLeave(const SMouseMsgData &inMsg) override;

	void SetText(const void *inText, u32 inSize);
	u32 GetText(u8 *outText, u32 inMax) const;	// no length byte; answers the count

	THdl mText;	// made by the first SetText
	bool mIsHilited;
};
