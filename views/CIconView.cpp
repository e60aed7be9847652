/*
 * Shows one icon centred in the view's bounds; the view owns the icon and releases the old one
 * whenever another replaces it or the view goes.
 */
#include "CIconView.h"
#include "UIcon.h"

CIconView::CIconView(CViewHandler *inHandler, const SRect &inBounds) : CView(inHandler, inBounds), mIcon(nullptr)
{
}

CIconView::~CIconView()
{
	UIcon::Release(mIcon);
}

void CIconView::Draw(TImage inImage, const SRect &, u32)
{
	UIcon::Draw(mIcon, inImage, mBounds, align_CenterHoriz | align_CenterVert, 0);
}

void CIconView::SetIcon(TIcon inIcon)
{
	if (inIcon == mIcon) return;
	UIcon::Release(mIcon);
	mIcon = inIcon;
	Refresh();
}

void CIconView::SetIconID(s32 inID)
{
	SetIcon(UIcon::Load(inID));
}
