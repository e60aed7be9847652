// The image view over a GIF decoder written in the test: drawing while decoding and when finished, the link's
// cursor and click, and the tooltip.
#include "CImageView.h"
#include "GifWriter.h"
#include "UMemory.h"
#include "UMouse.h"
#include "ViewTest.h"
#include <cstring>

namespace {

// Background for ExpectDrawn: any pixel the view does not paint stays grey.
const u32 kGrey = 0x808080;
// Indexed by palette entry, so a pixel of index 2 reads back as kBlue.
const u32 kScreen[] = {kRed, 0x00FF00, kBlue, kWhite};	// kFourColours as read back

// A 4 x 3 image; the row of index 1 in the middle.
SGifImage TestImage()
{
	SGifImage image;
	image.width = 4;
	image.height = 3;
	// Row-major, read by ExpectDrawn as y * 4 + x: row 0 is 0,1,2,3, row 1 is all 1, and row 2 is
	// 3,2,1,0.
	image.pixels = {0, 1, 2, 3, 1, 1, 1, 1, 3, 2, 1, 0};
	return image;
}

// A whole file: the header with the four-colour palette, one image block, and the ';' trailer
// byte.
Bytes TestGif()
{
	SGifImage image = TestImage();
	Bytes out = Header(image.width, image.height, kFourColours);
	Append(out, ImageBlock(image));
	out.push_back(';');
	return out;
}

// Counts the launches instead of opening anything.
class CLinkView : public CImageView {
public:
	using CImageView::CImageView;
	// Replaces the launch, so a click only increments mLaunches.
	void LaunchURL() override { mLaunches++; }
	u32 mLaunches = 0;
};

// A single length byte followed by the characters. Texts must stay under 256 characters.
std::vector<u8> Pascal(const char *inText)
{
	std::string text(inText);
	std::vector<u8> out;
	out.push_back((u8)text.size());
	for (char c : text) out.push_back((u8)c);
	return out;
}

// Gives "(none)" for a null handle, so one expectation can compare absence and text alike.
std::string HandleText(THdl inHdl)
{
	if (!inHdl) return "(none)";
	StHandleLocker lock(inHdl);
	return std::string((const char *)lock.Data(), UMemory::GetSize(inHdl));
}

// Reads a length-prefixed text at the pointer, with the same "(none)" for null.
std::string PtrText(TPtr inPtr)
{
	if (!inPtr) return "(none)";
	const u8 *text = (const u8 *)inPtr;
	return std::string((const char *)text + 1, text[0]);
}

class ImageViewTest : public ::testing::Test {
protected:
	void SetUp() override { TestApp(); }
	// Draws the view with a generous update rectangle and checks every pixel of a 6 x 5 area at the view's top-left.
	void ExpectDrawn(CImageView &inView, u32 inRows)
	{
		StImage target(20, 20);
		Clear(target, kGrey);
		inView.Draw(target, SRect(0, 0, 20, 20), 32);
		const SGifImage image = TestImage();
		for (s32 y = 0; y < 5; y++)
			for (s32 x = 0; x < 6; x++) {
				u32 expected = kGrey;
				if (x < 4 && y < 3) expected = (u32)y < inRows ? kScreen[image.pixels[y * 4 + x]] : kWhite;
				EXPECT_EQ(expected, PixelAt(target, inView.mBounds.left + x, inView.mBounds.top + y))
					<< x << "," << y;
			}
	}
};

}

TEST_F(ImageViewTest, DrawsThroughTheDecoderThenItsOwnImageAndNothingOutside)
{
	Bytes file = TestGif();
	CDecompressGif gif((u32)file.size(), true);
	CImageView view(nullptr, SRect(5, 4, 30, 30), &gif);
	EXPECT_FALSE(view.SetImage(0, 0));	// size not known yet
	// The header and the first row's codes: a prefix whose call stores rows but does not complete the image.
	u32 prefix = 0;
	while (!gif.Decompress(file.data(), ++prefix)) {}
	ASSERT_FALSE(gif.IsComplete());
	// Once the decoder knows its size, the bounds become the left-top corner plus 4 x 3, which is
	// (5,4) to (9,7).
	EXPECT_TRUE(view.SetImage(0, 0));
	EXPECT_EQ(SRect(5, 4, 9, 7), view.mBounds);
	EXPECT_FALSE(view.SetImage(0, 0));	// the same size again
	u32 width = 0, height = 0;
	ASSERT_TRUE(gif.GetSize(width, height));
	EXPECT_EQ(4u, view.mWidth);
	EXPECT_FALSE(view.FinishImage());
	u32 rows = 0;
	// Finds how many rows the decoder holds from its own image. A row counts if its last pixel is
	// not white or if that pixel should be index 3, which is white anyway. rows ends one past the
	// last such row.
	for (u32 y = 0; y < 3; y++)
		if (PixelAt(gif.GetImagePtr(), 3, (s32)y) != kWhite || TestImage().pixels[y * 4 + 3] == 3) rows = y + 1;
	ExpectDrawn(view, rows);
	while (!gif.IsComplete()) gif.Decompress(file.data(), (u32)file.size());
	ASSERT_TRUE(view.FinishImage());
	EXPECT_TRUE(view.mIsComplete);
	EXPECT_FALSE(view.mDecompressImage);
	ASSERT_TRUE(view.mImage);
	ExpectDrawn(view, 3);
}

TEST_F(ImageViewTest, WithoutADecoderThereIsNothingToSizeOrFinish)
{
	CImageView view(nullptr, SRect(0, 0, 10, 10), nullptr);
	EXPECT_FALSE(view.SetImage(0, 0));
	EXPECT_FALSE(view.FinishImage());
	// Without a decoder, the given size sets the bounds but mWidth stays 0. Drawing paints
	// nothing, so all 144 pixels of the 12 x 12 target stay grey.
	EXPECT_TRUE(view.SetImage(3, 2));	// a given size is used as it is
	EXPECT_EQ(SRect(0, 0, 3, 2), view.mBounds);
	EXPECT_EQ(0u, view.mWidth);
	StImage target(12, 12);
	Clear(target, kGrey);
	view.Draw(target, SRect(0, 0, 12, 12), 32);
	EXPECT_EQ(144u, CountPixels(target, SRect(0, 0, 12, 12), kGrey));
}

TEST_F(ImageViewTest, ALinkShowsItsCursorInsideAndALeftClickOpensIt)
{
	for (bool linked : {true, false}) {
		SCOPED_TRACE(linked ? "with a link" : "without");
		CLinkView view(nullptr, SRect(0, 0, 10, 10), nullptr);
		// The temporary vector dies after this statement, so the view must hold its own copy of
		// the text.
		if (linked) view.SetURL(Pascal("http://example.invalid/").data(), nullptr);
		EXPECT_EQ(linked, view.IsURL());
		// A cross is set first so that the checks can tell the view's change from a leftover
		// cursor.
		UMouse::SetImage(mouseImage_Cross);
		const u32 outside = linked ? (u32)mouseImage_Arrow : (u32)mouseImage_Cross;
		const u32 inside = linked ? (u32)mouseImage_Link : (u32)mouseImage_Cross;
		view.MouseEnter(MouseAt(2, 2));
		EXPECT_EQ(inside, UMouse::GetImage());
		UMouse::SetImage(mouseImage_Cross);	// another view's cursor, set meanwhile
		view.MouseMove(MouseAt(3, 2));
		// Each move inside the view sets the link cursor again.
		EXPECT_EQ(inside, UMouse::GetImage());
		// A right release never launches. A left release calls LaunchURL whether or not a link is
		// set.
		view.MouseUp(MouseAt(3, 2, mouseButton_Right));
		EXPECT_EQ(0u, view.mLaunches);
		view.MouseUp(MouseAt(3, 2));
		EXPECT_EQ(1u, view.mLaunches);	// the view's own LaunchURL does nothing without a link
		view.MouseLeave(MouseAt(20, 2));
		EXPECT_EQ(outside, UMouse::GetImage());
	}
	UMouse::SetImage(mouseImage_Arrow);
}

TEST_F(ImageViewTest, TheTooltipIsTheCommentElseTheURL)
{
	struct SCase {
		const char *url, *comment;
		const char *link, *held, *tooltip;
	};
	// Each case lists the texts passed in, then the expected held link, held comment and tooltip.
	// An empty text is held as no handle, and the tooltip is the comment if there is one, else the
	// link.
	const SCase cases[] = {
		{"http://a.invalid/", "A comment", "http://a.invalid/", "A comment", "A comment"},
		{"http://a.invalid/", "", "http://a.invalid/", "(none)", "http://a.invalid/"},
		{"http://a.invalid/", nullptr, "http://a.invalid/", "(none)", "http://a.invalid/"},
		{nullptr, "Only a comment", "(none)", "Only a comment", "Only a comment"},
		{"", "", "(none)", "(none)", "(none)"},
	};
	for (const SCase &c : cases) {
		SCOPED_TRACE(std::string(c.url ? c.url : "nil") + " / " + (c.comment ? c.comment : "nil"));
		CImageView view(nullptr, SRect(0, 0, 10, 10), nullptr);
		std::vector<u8> url = c.url ? Pascal(c.url) : std::vector<u8>(), comment = c.comment ? Pascal(c.comment)
			: std::vector<u8>();
		view.SetURL(c.url ? url.data() : nullptr, c.comment ? comment.data() : nullptr);
		EXPECT_EQ(c.link, HandleText(view.mURL));
		EXPECT_EQ(c.held, HandleText(view.mComment));
		EXPECT_EQ(c.tooltip, PtrText(view.mTooltipMsg1));
	}
}

TEST_F(ImageViewTest, EmptyTextsKeepTheLinkAndCommentHeld)
{
	// An empty link with no comment leaves both earlier texts held. A later call with both texts
	// replaces both, and the tooltip follows the new comment.
	CImageView view(nullptr, SRect(0, 0, 10, 10), nullptr);
	view.SetURL(Pascal("http://a.invalid/").data(), Pascal("First").data());
	view.SetURL(Pascal("").data(), nullptr);
	EXPECT_EQ("http://a.invalid/", HandleText(view.mURL));
	EXPECT_EQ("First", HandleText(view.mComment));
	view.SetURL(Pascal("http://b.invalid/").data(), Pascal("Second").data());
	EXPECT_EQ("http://b.invalid/", HandleText(view.mURL));
	EXPECT_EQ("Second", HandleText(view.mComment));
	EXPECT_EQ("Second", PtrText(view.mTooltipMsg1));
}
