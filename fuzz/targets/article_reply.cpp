// An article's reply (400) read as the article windows and the explorer's pane read it.
#include "FuzzPlatform.h"
#include "SMyNewsArticle.h"
#include "UFieldData.h"
#include "UMemory.h"
#include <cstdlib>
#include <cstring>

namespace {

void Exercise(CFuzzInput &ioInput)
{
	u32 size = 0;
	// The whole rest of the input is the field list.
	const u8 *list = ioInput.TakeRest(size);
	StFieldData fields;
	UFieldData::SetDataHandle(fields, UMemory::NewHandle(list, size), 0);
	SMyArticleReply reply;
	ReadArticleReply(fields, reply);
	// Only a text reply carries text, and at most kArticleTextMaxShown bytes of it.
	if (reply.text.size() > kArticleTextMaxShown || (!reply.isText && !reply.text.empty())) std::abort();
	u32 flavor = UFieldData::GetFieldSize(fields, 327);
	// A text reply requires field 327 to be exactly 10 bytes.
	if (reply.isText && flavor != 10) std::abort();
	u32 data = UFieldData::GetFieldSize(fields, 333);
	// The text is field 333 cut to the cap; for example, a 5-byte field gives 5 bytes of text.
	if (reply.isText && reply.text.size() != (data < kArticleTextMaxShown ? data : kArticleTextMaxShown)) std::abort();
	// hasDate holds exactly when field 330 is 8 bytes.
	if (reply.hasDate != (UFieldData::GetFieldSize(fields, 330) == 8)) std::abort();
	// Reads the last byte of each length-prefixed string, so a length past the array shows to a
	// sanitizer.
	volatile u8 last = reply.title[reply.title[0]] ^ reply.poster[reply.poster[0]];
	(void)last;
	// Read again: the same.
	SMyArticleReply again;
	// A second read of the same list must agree, so reading leaves the fields in place.
	ReadArticleReply(fields, again);
	if (again.text != reply.text || again.prevID != reply.prevID || again.nextID != reply.nextID ||
		again.parentID != reply.parentID || again.firstChildID != reply.firstChildID ||
		std::memcmp(again.title, reply.title, reply.title[0] + 1u))
		std::abort();
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
