#pragma once
// What a preview does with the bytes that arrive, apart from its views: a picture is kept whole for its decoder
// (never past what was announced, nor past a cap); a text is shown up to 71,680 bytes, then a notice, whatever
// the sizes of the pieces it came in.
#include "Base.h"

enum : u32 {
	kPreviewTextLimit = 71680,
	kMaxPreviewImageSize = 32 * 1024 * 1024	// a picture larger than this is not previewed
};

// The 50-byte separator and the 73-byte notice that end a text preview past its limit.
extern const u8 kPreviewSeparator[50];
extern const char kPreviewNotice[74];	// 73 bytes and the NUL

class CMyPreviewFeed {
public:
	CMyPreviewFeed();
	~CMyPreviewFeed();
	// inTotal is the file's size; a picture keeps the bytes (raises when over the cap), a text only counts them.
	void Start(u32 inTotal, bool inKeepsData);
	void Clear();
	// A chunk: the bytes kept that fit (what is past the announced size is dropped). For a text, outShow is how
	// much of the chunk to show and outNotice whether the notice goes after it.
	void Add(const void *inData, u32 inSize, u32 &outShow, bool &outNotice);
	bool IsFull() const { return mOffset >= mTotal; }
	const u8 *GetData() const;	// null for a text, or once freed
	void FreeData();

	u32 mTotal;
	u32 mOffset;	// bytes received, at most mTotal

private:
	CMyPreviewFeed(const CMyPreviewFeed &) = delete;
	CMyPreviewFeed &operator=(const CMyPreviewFeed &) = delete;
	TPtr mBuffer;
};
