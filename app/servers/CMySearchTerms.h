#pragma once
// The Servers window's search text: terms split at blanks, a leading '-' negating one, matched byte-wise against
// a row's lower-cased name and description.
#include "Base.h"

enum : u32 { kMaxSearchTerms = 25, kMaxServerSearchText = 255 };

struct SMySearchTerm {
	u32 offset;	// into the lower-cased text
	u32 size;	// 0: the empty term, which occurs nowhere
	bool negated;
};

class CMySearchTerms {
public:
	CMySearchTerms() { Set(nullptr, 0); }
	// A copy of the text (at most kMaxServerSearchText bytes), lower-cased and split; the 26th term on is ignored.
	void Set(const void *inText, u32 inSize);
	// An empty text, or "-" alone, lets every row pass.
	bool PassesAll() const { return mPassesAll; }
	// Both texts already lower-cased, as a row's search copies are.
	bool Passes(const u8 *inName, u32 inNameSize, const u8 *inDesc, u32 inDescSize) const;
	// Length-prefixed texts (null: empty).
	bool Passes(const u8 *inName, const u8 *inDesc) const;

	u32 GetCount() const { return mCount; }
	const SMySearchTerm &GetTerm(u32 inIndex) const { return mTerms[inIndex]; }	// 0-based
	const u8 *GetText() const { return mText; }

private:
	u8 mText[kMaxServerSearchText];
	u32 mSize;
	u32 mCount;
	bool mPassesAll;
	SMySearchTerm mTerms[kMaxSearchTerms];
};
