#pragma once
// A passive view that shows one icon centred in its bounds.
#include "CView.h"

class CIconView : public CView {
public:
	CIconView(CViewHandler *inHandler, const SRect &inBounds);
	~CIconView() override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	virtual void SetIcon(TIcon inIcon);	// the view owns the icon from here on
	void SetIconID(s32 inID);	// no 'ICON' of that id clears the icon

	TIcon mIcon;
};
