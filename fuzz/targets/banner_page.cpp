// The banner page scanners over any body, with a page address taken from the input: the timing comment, the
// meta refresh, the image tag and the address check. What they give must be bounded and well formed: times and
// ratios within their bounds, addresses absolute with a scheme the caller allowed, and an accepted address must
// come out of a second check unchanged.
#include "CMyBannerPage.h"
#include "FuzzPlatform.h"
#include "UMemory.h"
#include <cstdlib>
#include <cstring>

namespace {

bool StartsWith(const u8 *inText, const char *inPrefix)
{
	u32 n = (u32)std::strlen(inPrefix);
	if (inText[0] < n) return false;
	for (u32 i = 0; i < n; i++) {
		u8 c = inText[1 + i];
		if (c >= 'A' && c <= 'Z') c = (u8)(c + 32);
		if (c != (u8)inPrefix[i]) return false;
	}
	return true;
}

void CheckAddress(const u8 *inAddress, const u8 *inPage, bool inOthers)
{
	if (!inAddress[0]) return;
	bool http = StartsWith(inAddress, "http://");
	if (!http && !(inOthers && (StartsWith(inAddress, "mailto:") || StartsWith(inAddress, "corvane:")))) std::abort();
	u8 again[256];
	UMemory::Copy(again, inAddress, inAddress[0] + 1u);
	if (!CMyBannerPage::CheckURL(again, inPage, inOthers) || !UMemory::Equal(again, inAddress, inAddress[0] + 1u))
		std::abort();
}

void Exercise(CFuzzInput &ioInput)
{
	u32 pageSize = 0, size = 0;
	const u8 *pageText = ioInput.Take(ioInput.TakeByte(), pageSize);
	u8 page[256];
	page[0] = (u8)pageSize;
	UMemory::Copy(page + 1, pageText, pageSize);
	const u8 *body = ioInput.TakeRest(size);
	u32 minTime = 0, maxTime = 0;
	_GetBannerTimeBounds(minTime, maxTime);
	SMyBannerTimes times = {minTime, minTime, minTime, 1, 1};
	CMyBannerPage::SearchCVBannerTimeTag(body, size, times);
	for (u32 t : {times.appTime, times.servTime, times.trakTime})
		if (t < minTime || t > maxTime) std::abort();
	for (u32 r : {times.servRatio, times.trakRatio})
		if (r < kMinBannerRatio || r > kMaxBannerRatio) std::abort();
	u8 next[256];
	bool refresh = CMyBannerPage::SearchMetaTag(body, size, page, next);
	if (refresh != (next[0] != 0)) std::abort();
	CheckAddress(next, page, false);
	SMyImageTag tag;
	if (CMyBannerPage::SearchImageTag(body, size, page, tag) && !tag.src[0] && size < 5) std::abort();
	if (tag.resolveLevel > kMaxResolveLevel) std::abort();
	CheckAddress(tag.href, page, true);
	u8 address[256];
	address[0] = (u8)(size < 255 ? size : 255);
	UMemory::Copy(address + 1, body, address[0]);
	bool others = size & 1;
	if (CMyBannerPage::CheckURL(address, page, others) != (address[0] != 0)) std::abort();
	CheckAddress(address, page, others);
	CMyBannerPage::HasUpdateMarker(body, size);
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
