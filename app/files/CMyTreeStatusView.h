#pragma once
// A tree that shows a status text while it holds no items, as the list status view does. It owns its items.
#include "CMyListStatusView.h"
#include "CTreeView.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UMemory.h"
#include <vector>

enum : u32 { kTreeCollapseIcon = 240, kTreeDiscloseIcon = 241, kTreeLevelWidth = 20 };

template <class T>
class CMyTreeStatusView : public CTreeView<T> {
public:
	typedef void (*TFreeItemProc)(T *inItem);

	CMyTreeStatusView(CViewHandler *inHandler, const SRect &inBounds, TFreeItemProc inFreeItem)
		: CTreeView<T>(inHandler, inBounds, kTreeCollapseIcon, kTreeDiscloseIcon), mStatus(kStatus_Loading),
		  mCustStatMsg(nullptr), mFilling(false), mFreeItem(inFreeItem)
	{
		this->mLevelWidth = kTreeLevelWidth;
	}
	~CMyTreeStatusView() override
	{
		for (u32 i = 1; i <= this->GetTreeCount(); i++) mFreeItem(this->GetTreeItem(i));
		UMemory::Dispose(mCustStatMsg);
	}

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

	// While a listing goes in (mFilling), rows are not announced one by one: the filler refreshes once at its end.
	void ItemsInserted(u32 inRow, u32 inCount) override
	{
		if (!mFilling) CTreeView<T>::ItemsInserted(inRow, inCount);
	}

	T *GetSelectedItem(u32 *outIndex = nullptr) const
	{
		u32 index = this->GetFirstSelectedTreeItem();
		if (outIndex) *outIndex = index;
		return index ? this->GetTreeItem(index) : nullptr;
	}

	bool SelectAndShow(u32 inIndex)	// the only selection, its branch open and scrolled into view
	{
		if (!inIndex || inIndex > this->GetTreeCount()) return false;
		this->DeselectAllTreeItems();
		this->MakeTreeItemVisible(inIndex);
		this->SelectTreeItem(inIndex, true);
		this->MakeTreeItemVisibleInList(inIndex, kItemShowOptions);
		return true;
	}

	u32 mStatus;
	TPtr mCustStatMsg;	// never set: a tree has no custom text

protected:
	// The items leave the tree before they are freed, so nothing the removal reports reaches a freed one.
	bool RemoveChildItems(u32 inIndex)	// 0: the whole tree; false when there were none
	{
		u32 last = inIndex ? this->mTreeView.GetSubtreeEnd(inIndex) : this->GetTreeCount();
		if (last <= inIndex) return false;
		std::vector<T *> items;
		items.reserve(last - inIndex);
		for (u32 i = inIndex + 1; i <= last; i++) items.push_back(this->GetTreeItem(i));
		if (inIndex) this->RemoveChildTree(inIndex);
		else this->ClearTree();
		for (T *item : items) mFreeItem(item);
		return true;
	}

	void EndFilling()	// the rows are in (or a failure stopped them): sized and drawn once
	{
		mFilling = false;
		this->ResizeToSizing();
		this->Refresh();
	}

	bool mFilling;

private:
	TFreeItemProc mFreeItem;
};
