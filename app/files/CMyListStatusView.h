#pragma once
// A list that shows a status text ("Loading...", "0 items in list" or a custom one) while it holds no items.
#include "CListView.h"

enum : u32 { kStatus_Loading = 0, kStatus_None = 1, kStatus_Empty = 2, kStatus_Custom = 100 };
enum : u16 { kStatusRowHeight = 19 };

// The text of a status code over an empty view, grey, wrapped 4 pixels inside the bounds; inCustom is
// length-prefixed or null.
void DrawItemsStatus(TImage inImage, const SRect &inBounds, const SRect &inUpdate, u32 inStatus, TPtr inCustom);

class CMyListStatusView : public CListView {
public:
	CMyListStatusView(CViewHandler *inHandler, const SRect &inBounds);
	~CMyListStatusView() override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	void GetFullSize(u32 &outWidth, u32 &outHeight) const override;
	u32 GetFullHeight() const override;	// empty: the handler's visible height, so an empty list fills its scroller

	void SetStatus(u32 inStatus);
	void SetStatus(const u8 *inText);	// status 100 with a copy of the length-prefixed text

	u32 mStatus;
	TPtr mCustStatMsg;	// length-prefixed; null when none
};
