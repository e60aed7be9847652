#pragma once
// A tree that shows a status text while it holds no items, as the list status view does.
#include "CMyListStatusView.h"
#include "CTreeView.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UMemory.h"

enum : u32 { kTreeCollapseIcon = 240, kTreeDiscloseIcon = 241, kTreeLevelWidth = 20 };

template <class T>
class CMyTreeStatusView : public CTreeView<T> {
public:
	CMyTreeStatusView(CViewHandler *inHandler, const SRect &inBounds)
		: CTreeView<T>(inHandler, inBounds, kTreeCollapseIcon, kTreeDiscloseIcon), mStatus(kStatus_Loading),
		  mCustStatMsg(nullptr)
	{
		this->mLevelWidth = kTreeLevelWidth;
	}
	~CMyTreeStatusView() override { UMemory::Dispose(mCustStatMsg); }

	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override
	{
		UGraphics::SetFont(inImage, FontID(fontID_System), 0, 9, 0);
		if (this->GetTreeCount() == 0 && mStatus != kStatus_None)
			DrawItemsStatus(inImage, this->mBounds, inUpdate, mStatus, mCustStatMsg);
		CTreeView<T>::Draw(inImage, inUpdate, inDepth);
	}

	// Redraws the status line of a tree at its scroller's origin.
	void SetStatus(u32 inStatus)
	{
		mStatus = inStatus;
		SRect line(4, 3, this->mBounds.GetWidth(), 19);
		if (this->mHandler) this->mHandler->HandleRefresh(this, line);
	}

	u32 mStatus;
	TPtr mCustStatMsg;	// never set: a tree has no custom text
};
