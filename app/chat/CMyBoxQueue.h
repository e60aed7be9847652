#pragma once
// Message boxes that server transactions ask for, kept until the event loop shows them one at a time: a box must
// not run its modal loop inside the dispatch of what the server sent, nor over another such box.
#include "CPtrList.h"

struct SMyQueuedBox {
	u8 title[256];	// length-prefixed
	u8 text[256];	// length-prefixed
	s16 icon;
	s16 sound;	// 0: none
};

enum : u32 { kMaxQueuedBoxes = 100 };	// a flood past this many waiting boxes is dropped

class CMyBoxQueue {
public:
	CMyBoxQueue() = default;
	~CMyBoxQueue();
	bool Add(const u8 *inTitle, const u8 *inText, s16 inIcon, s16 inSound);	// false when full
	bool Take(SMyQueuedBox &outBox);	// the oldest; false when none
	u32 GetCount() const { return mBoxes.GetItemCount(); }
	void Clear();

	bool mShowing = false;	// one is up: the others wait for it

private:
	CMyBoxQueue(const CMyBoxQueue &) = delete;
	CMyBoxQueue &operator=(const CMyBoxQueue &) = delete;
	CPtrList<SMyQueuedBox> mBoxes;
};
