#pragma once
// The grammar of banner pages, portable and bounded: the timing comment, the meta refresh, the image and link
// tags, the update marker and the address check; and the addresses the banners come from, which are settings.
#include "Base.h"

enum : u32 {
	kBannerPageCount = 6,
	kMaxResolveLevel = 5,	// redirects a link may follow, and Locations an image may follow
	kMinBannerRatio = 1,
	kMaxBannerRatio = 100
};

// Display times in milliseconds and rotation ratios, as the timing comment sets them.
struct SMyBannerTimes {
	u32 appTime, servTime, trakTime;
	u32 servRatio, trakRatio;
};

// What the image tag gives: length-prefixed texts of at most 255 characters.
struct SMyImageTag {
	u8 src[256];
	u8 href[256];
	u8 comment[256];
	u8 resolveLevel;
	bool noCache;
};

class CMyBannerPage {
public:
	// Reads "<!-- CVBANNERTIME" with APP, SERV, TRAK (seconds), SERV_RATIO, TRAK_RATIO in order, storing each as
	// read (times clamped to the bounds, ratios to 1..100) and stopping at the first missing one. False: no comment.
	static bool SearchCVBannerTimeTag(const void *inBody, u32 inSize, SMyBannerTimes &ioTimes);
	// The next page of a meta refresh, checked against the page address (http only); false and empty when none.
	static bool SearchMetaTag(const void *inBody, u32 inSize, const u8 *inPage, u8 *outAddress);
	// The image tag and the link before it; false when the page has no image.
	static bool SearchImageTag(const void *inBody, u32 inSize, const u8 *inPage, SMyImageTag &outTag);
	static bool HasUpdateMarker(const void *inBody, u32 inSize);
	// Cleans the address up and makes it absolute against the page; http always, mailto: and corvane: when
	// other schemes are allowed. False, the address emptied, when it cannot be made one.
	static bool CheckURL(u8 *ioAddress, const u8 *inPage, bool inAllowOtherSchemes);
};

// What a click on a banner link may do: http, https and mailto: go to the system, corvane: to the client's own
// URL handling (the Connect window, filled in); anything else (file:, paths, programs) is refused.
enum EBannerLink : u32 { kBannerLink_Refused = 0, kBannerLink_System = 1, kBannerLink_Corvane = 2 };
EBannerLink ClassifyBannerLink(const void *inText, u32 inSize);

// Settings (tests point them at loopback): the six built-in pages tried in turn, the community page prefix, the
// built-in banner's link, the update page. All length-prefixed.
const u8 *_GetBannerPageAddress(u32 inIndex);
void _SetBannerPageAddress(u32 inIndex, const u8 *inAddress);
const u8 *_GetCommunityBannerPrefix();
void _SetCommunityBannerPrefix(const u8 *inPrefix);
const u8 *_GetBuiltInBannerLink();
const u8 *_GetUpdatePageAddress();
void _SetUpdatePageAddress(const u8 *inAddress);
// The bounds of the display times in milliseconds; tests shorten them.
void _GetBannerTimeBounds(u32 &outMin, u32 &outMax);
void _SetBannerTimeBounds(u32 inMin, u32 inMax);
// Whether a page is one of ours: a built-in page, or the community prefix and a decimal id. Only such pages
// may ask for the version update.
bool IsConfiguredBannerPage(const u8 *inAddress);
