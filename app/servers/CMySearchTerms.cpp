/*
 * Splits the search text into terms once, in Set, so Passes only searches for each term's bytes in
 * a row's name and description.
 */
#include "CMySearchTerms.h"
#include "UMemory.h"
#include "UText.h"

void CMySearchTerms::Set(const void *inText, u32 inSize)
{
	mSize = inText ? (inSize < kMaxServerSearchText ? inSize : (u32)kMaxServerSearchText) : 0;
	if (mSize) UMemory::Copy(mText, inText, mSize);
	mCount = 0;
	mPassesAll = mSize == 0 || (mSize == 1 && mText[0] == '-');
	if (mPassesAll) return;
	UText::MakeLowercase(mText, mSize);
	u32 pos = 0;
	// "Foo -bar" becomes "foo -bar": term 0 at offset 0 with size 3, term 1 negated at offset 5
	// with size 3.
	while (pos < mSize && mCount < kMaxSearchTerms) {
		SMySearchTerm &term = mTerms[mCount++];
		term.negated = mText[pos] == '-';
		if (term.negated) pos++;
		term.offset = pos;
		while (pos < mSize && mText[pos] != ' ') pos++;
		term.size = pos - term.offset;
		while (pos < mSize && mText[pos] == ' ') pos++;
	}
}

bool CMySearchTerms::Passes(const u8 *inName, u32 inNameSize, const u8 *inDesc, u32 inDescSize) const
{
	if (mPassesAll) return true;
	for (u32 i = 0; i < mCount; i++) {
		const SMySearchTerm &t = mTerms[i];
		// The empty term occurs nowhere, which UMemory::Search answers for a pattern of no bytes.
		bool found = UMemory::Search(mText + t.offset, t.size, inName, inNameSize) ||
			UMemory::Search(mText + t.offset, t.size, inDesc, inDescSize);
		// A plain term must occur in the name or the description, a negated one in neither; the
		// first term that fails rejects the row.
		if (found == t.negated) return false;
	}
	return true;
}

bool CMySearchTerms::Passes(const u8 *inName, const u8 *inDesc) const
{
	return Passes(inName ? inName + 1 : nullptr, inName ? inName[0] : 0, inDesc ? inDesc + 1 : nullptr,
		inDesc ? inDesc[0] : 0);
}
