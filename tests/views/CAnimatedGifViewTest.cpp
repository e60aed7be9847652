// GIF animations written in the test, loaded into the view as a creator does, and played step by step on a
// recorded timer: the composed frames are read back from an off-screen image.
#include "CAnimatedGifView.h"
#include "DecompressTest.h"
#include "GifWriter.h"
#include "UApplication.h"
#include "UError.h"
#include "UTimer.h"
#include "ViewTest.h"

namespace {

// Index 7 stands for the transparent pixels ('.').
const Bytes kEightColours = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 255, 0, 255, 0, 255,
	0, 255, 255};
// A letter's position here is its palette index: MakeAnimation writes that index, and Shown maps a
// colour at the same position in kScreenColours back to the letter.
const char kLetters[] = "RGBWKYM.";
// The first seven palette colours as PixelAt reads them, red in the low byte: kEightColours' red
// (255,0,0) reads as 0x0000FF. Index 7, the transparent one, has no entry.
const u32 kScreenColours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x000000, 0x00FFFF, 0xFF00FF};
const u8 kTransparentIndex = 7;
// Not in the palette, so a pixel still grey after drawing is one the view did not paint.
const u32 kGrey = 0x808080;

// One string per row, one letter per pixel.
typedef std::vector<std::string> Picture;

// One image of the animation: its place on the logical screen, its pixels, and the values of the
// control block written before it. The delay is in tens of milliseconds, as the timer test shows
// (5 gives 50 ms).
struct SFrame {
	u32 left, top;
	Picture rows;
	u8 disposal = gifDispose_None;
	u16 delay = 10;
	bool waits = false;
};

// Without end codes an image ends at its block terminator.
Bytes MakeAnimation(u32 inWidth, u32 inHeight, u8 inBackground, const std::vector<SFrame> &inFrames,
	bool inEndCodes = true)
{
	// Byte 11 of a GIF is the logical screen's background colour index, overwritten here with the
	// case's own.
	Bytes out = Header(inWidth, inHeight, kEightColours);
	out[11] = inBackground;
	for (const SFrame &frame : inFrames) {
		SGifImage image;
		image.left = frame.left;
		image.top = frame.top;
		// The width comes from the first row; every row is taken to be that long.
		image.width = (u32)frame.rows[0].size();
		image.height = (u32)frame.rows.size();
		// Code size 3 covers indexes 0 to 7, the eight colours of the table.
		image.minCodeSize = 3;
		image.lzw.endCode = inEndCodes;
		bool transparent = false;
		for (const std::string &row : frame.rows)
			for (char c : row) {
				// A letter missing from kLetters gives npos, which the cast turns into 255.
				u8 index = (u8)(std::string(kLetters).find(c));
				// The transparent flag is set only for frames that use '.', so in others index 7
				// is written as the transparent index but never applied.
				transparent |= index == kTransparentIndex;
				image.pixels.push_back(index);
			}
		// Disposal goes into bits 2 to 4 of the control block's packed field, beside the
		// user-input and transparency flags, as GIF lays them out.
		u8 flags = (u8)((frame.disposal << 2) | (frame.waits ? gifFlag_WaitForUser : 0)
			| (transparent ? gifFlag_Transparent : 0));
		// Every image gets its own control block, so each frame carries its own disposal, delay
		// and flags.
		Append(out, Control(flags, frame.delay, kTransparentIndex));
		Append(out, ImageBlock(image));
	}
	// ';' is the GIF trailer.
	out.push_back(';');
	return out;
}

// System timers that never fire: each start is recorded, the test delivers the expiry.
class StRecordedTimers {
public:
	// Swaps the framework's system timer hooks for recorders while the fixture lives and puts the
	// old ones back in the destructor. The list is cleared so each test starts with no starts.
	StRecordedTimers() : mOldStart(_gTMStartSystemTimer), mOldKill(_gTMKillSystemTimer)
	{
		Starts().clear();
		_gTMStartSystemTimer = [](TSystemTimerID, u32 inMillisecs) -> TSystemTimerID {
			Starts().push_back(inMillisecs);
			// The count serves as the ID, so each start gets a distinct non-zero one: 1, 2, 3 and
			// so on.
			return (TSystemTimerID)Starts().size();
		};
		// Killing records nothing, so only starts show in the list.
		_gTMKillSystemTimer = [](TSystemTimerID) {};
	}
	~StRecordedTimers()
	{
		_gTMStartSystemTimer = mOldStart;
		_gTMKillSystemTimer = mOldKill;
	}
	// A function-local static, since the lambdas above become plain function pointers and cannot
	// capture the fixture.
	static std::vector<u32> &Starts()
	{
		static std::vector<u32> sStarts;
		return sStarts;
	}
private:
	TSystemTimerID (*mOldStart)(TSystemTimerID, u32);
	void (*mOldKill)(TSystemTimerID);
};

// Whole hands the complete file at once; Bytewise first hands every shorter prefix from one byte
// up; BytewiseDrawn also draws after each SetImage, to cover drawing a half-loaded animation.
enum ELoad { load_Whole, load_Bytewise, load_BytewiseDrawn };

class AnimatedGifViewTest : public ::testing::Test {
protected:
	// Makes the test application and processes pending messages before each test.
	void SetUp() override
	{
		TestApp();
		UApplication::Process();
	}
	// As a creator does: SetImage after every call that answered true, FinishImage at the end. The decoder stops
	// after each completed image, so the whole file is handed again until it is done.
	void Load(CAnimatedGifView &ioView, CDecompressGif &ioGif, const Bytes &inFile, ELoad inLoad)
	{
		u32 size = (u32)inFile.size();
		auto call = [&](u32 inBytes) {
			if (!ioGif.Decompress(inFile.data(), inBytes)) return;
			ioView.SetImage(0, 0);
			if (inLoad == load_BytewiseDrawn) Shown(ioView);
		};
		// The byte-wise loads offer growing lengths of the same buffer, 1 to size-1, before the
		// full file.
		if (inLoad != load_Whole)
			for (u32 n = 1; n < size; n++) call(n);
		// The decoder stops after each completed image, so a three-frame file needs the full file
		// at least three times; the bound of 100 stops a decoder that never completes from hanging
		// the test.
		for (u32 i = 0; i < 100 && !ioGif.IsComplete(); i++) call(size);
		ioView.FinishImage();
	}
	// Letters of the view's screen area; '-' is the target's own grey, '?' any other colour.
	Picture Shown(CAnimatedGifView &inView, u32 inWidth = 0, u32 inHeight = 0)
	{
		// Zero width or height means the GIF's logical screen size.
		u32 width = inWidth ? inWidth : inView.mGifInfo.width, height = inHeight ? inHeight : inView.mGifInfo.depth;
		// The target reaches two pixels past the area read, so the view has room on every side.
		StImage target(inView.mBounds.left + width + 2, inView.mBounds.top + height + 2);
		Clear(target, kGrey);
		// A clip far larger than the target, so only the view's own bounds limit what is drawn.
		inView.Draw(target, SRect(0, 0, 1000, 1000), 32);
		Picture picture;
		for (u32 y = 0; y < height; y++) {
			std::string row;
			for (u32 x = 0; x < width; x++) {
				u32 pixel = PixelAt(target, inView.mBounds.left + (s32)x, inView.mBounds.top + (s32)y);
				// A colour matching none of kScreenColours stays '?'.
				char letter = pixel == kGrey ? '-' : '?';
				for (u32 i = 0; i < 7; i++)
					if (kScreenColours[i] == pixel) letter = kLetters[i];
				row += letter;
			}
			picture.push_back(row);
		}
		return picture;
	}
	void Step(CAnimatedGifView &ioView)
	{
		// Delivers the recorded timer's expiry by hand, then processes messages so what it caused
		// is handled: one Step is one frame advance.
		UTimer::Simulate(ioView.mImageTimer);
		UApplication::Process();
	}
	std::vector<u32> &Starts() { return StRecordedTimers::Starts(); }

	StRecordedTimers mTimers;
	// The view's rectangle from (3,2); the view grows to the GIF's logical size from there, so a
	// 4×3 screen gives (3,2,7,5).
	const SRect kAt = SRect(3, 2, 4, 3);
};

// Rows joined with '/' so a failed EXPECT_EQ prints the whole picture on one line.
std::string Joined(const Picture &inPicture)
{
	std::string out;
	for (const std::string &row : inPicture) out += row + "/";
	return out;
}

// One disposal scenario: the logical screen's size and background index, its frames, and the
// picture after each frame of one loop.
struct SDisposalCase {
	const char *name;
	u32 width, height;
	u8 background;
	std::vector<SFrame> frames;
	std::vector<Picture> expected;	// one loop
};

// Background 3 is white and 5 yellow. In the second case the blue square at (1,1) is disposed to
// the background, so once the green frame draws, that square is white: "RWWR". In the third, the
// screen outside the first frame shows the background: "RRYY".
const SDisposalCase kDisposalCases[] = {
	{"kept frames build up", 4, 3, 3,
		{{0, 0, {"RRRR", "RRRR", "RRRR"}, gifDispose_Keep}, {1, 1, {"BB", "BB"}, gifDispose_Keep},
			{0, 0, {"G"}, gifDispose_None}},
		{{"RRRR", "RRRR", "RRRR"}, {"RRRR", "RBBR", "RBBR"}, {"GRRR", "RBBR", "RBBR"}}},
	{"background clears only the frame's area", 4, 3, 3,
		{{0, 0, {"RRRR", "RRRR", "RRRR"}}, {1, 1, {"BB", "BB"}, gifDispose_Background}, {3, 0, {"G"}}},
		{{"RRRR", "RRRR", "RRRR"}, {"RRRR", "RBBR", "RBBR"}, {"RRRG", "RWWR", "RWWR"}}},
	{"a last frame cleared to the background starts every loop on it", 4, 3, 5,
		{{0, 0, {"RR"}, gifDispose_Keep}, {2, 2, {"BB"}, gifDispose_Background}},
		{{"RRYY", "YYYY", "YYYY"}, {"RRYY", "YYYY", "YYBB"}}},
	{"previous returns to the picture before the frame", 4, 3, 3,
		{{0, 0, {"RRRR", "RRRR", "RRRR"}, gifDispose_Keep}, {0, 0, {"GG", "GG"}, gifDispose_Keep},
			{2, 1, {"BB", "BB"}, gifDispose_Previous}, {3, 0, {"Y"}, gifDispose_Keep}},
		{{"RRRR", "RRRR", "RRRR"}, {"GGRR", "GGRR", "RRRR"}, {"GGRR", "GGBB", "RRBB"}, {"GGRY", "GGRR", "RRRR"}}},
	{"frames disposed to the previous picture one after the other", 4, 1, 3,
		{{0, 0, {"RRRR"}, gifDispose_Keep}, {0, 0, {"G"}, gifDispose_Previous}, {1, 0, {"B"}, gifDispose_Previous},
			{3, 0, {"Y"}, gifDispose_Keep}},
		{{"RRRR"}, {"GRRR"}, {"RBRR"}, {"RRRY"}}},
	{"transparent pixels show what the disposal before left", 4, 3, 3,
		{{0, 0, {"RRRR", "GGGG", "BBBB"}, gifDispose_Keep}, {0, 0, {"KK", "KK"}, gifDispose_Background},
			{1, 0, {".Y.", "Y.Y", ".Y."}, gifDispose_Keep}},
		{{"RRRR", "GGGG", "BBBB"}, {"KKRR", "KKGG", "BBBB"}, {"WWYR", "WYGY", "BBYB"}}},
	{"a second frame larger than the first", 2, 1, 5,
		{{0, 0, {"R"}, gifDispose_Keep}, {0, 0, {"GB"}, gifDispose_Background}}, {{"RY"}, {"GB"}}},
};

}

// Every case under all three loads, stepped through two loops so the wrap from the last frame back
// to the first is checked against the same pictures.
TEST_F(AnimatedGifViewTest, FramesComposeAsTheirDisposalSaysAcrossTwoLoops)
{
	for (const SDisposalCase &c : kDisposalCases) {
		for (ELoad load : {load_Whole, load_Bytewise, load_BytewiseDrawn}) {
			const char *how = load == load_Whole ? " (whole)" : load == load_Bytewise ? " (bytewise)" : " (drawn)";
			SCOPED_TRACE(std::string(c.name) + how);
			Bytes file = MakeAnimation(c.width, c.height, c.background, c.frames);
			CDecompressGif gif((u32)file.size(), true);
			CAnimatedGifView view(nullptr, kAt, &gif);
			Load(view, gif, file, load);
			ASSERT_EQ(c.frames.size(), view.mImageInfoList.GetItemCount());
			EXPECT_EQ(SRect(3, 2, 3 + (s32)c.width, 2 + (s32)c.height), view.mBounds);
			const size_t count = c.expected.size();
			for (size_t step = 0; step < 2 * count; step++) {
				// Step 0 is the state right after loading, on the first frame; mImageCount runs
				// from 1 to count.
				if (step) Step(view);
				EXPECT_EQ(step % count + 1, view.mImageCount);
				EXPECT_EQ(Joined(c.expected[step % count]), Joined(Shown(view))) << "step " << step;
			}
		}
	}
}

// Without end codes the image data stops only at its block terminator; all three frames must still
// be collected byte by byte.
TEST_F(AnimatedGifViewTest, AFrameCompletedOnlyByItsBlockTerminatorIsCollected)
{
	const SDisposalCase &c = kDisposalCases[0];
	Bytes file = MakeAnimation(c.width, c.height, c.background, c.frames, false);
	CDecompressGif gif((u32)file.size(), true);
	CAnimatedGifView view(nullptr, kAt, &gif);
	Load(view, gif, file, load_Bytewise);
	ASSERT_EQ(3u, view.mImageInfoList.GetItemCount());
	for (const Picture &expected : c.expected) {
		EXPECT_EQ(Joined(expected), Joined(Shown(view)));
		Step(view);
	}
}

// A visible view is expected to show each frame as it completes, so the counts seen are 1, 2, 3 in
// order; FinishImage then starts again from the first frame.
TEST_F(AnimatedGifViewTest, AVisibleViewStepsOnWhileTheFramesArrive)
{
	const SDisposalCase &c = kDisposalCases[0];
	Bytes file = MakeAnimation(c.width, c.height, c.background, c.frames);
	CDecompressGif gif((u32)file.size(), true);
	CAnimatedGifView view(nullptr, kAt, &gif);
	view.SetVisible(true);
	std::vector<u16> shownWhileLoading;
	// n grows to the file size and stays there until the decoder reports completion.
	for (u32 n = 1; !gif.IsComplete(); n = std::min(n + 1, (u32)file.size()))
		if (gif.Decompress(file.data(), n)) {
			view.SetImage(0, 0);
			// Only changes are recorded, since SetImage runs many times per frame.
			if (view.mImageCount && (shownWhileLoading.empty() || shownWhileLoading.back() != view.mImageCount))
				shownWhileLoading.push_back(view.mImageCount);
		}
	EXPECT_EQ((std::vector<u16>{1, 2, 3}), shownWhileLoading);
	EXPECT_EQ(Joined(c.expected[2]), Joined(Shown(view)));
	view.FinishImage();
	EXPECT_EQ(1u, view.mImageCount);
	EXPECT_EQ(Joined(c.expected[0]), Joined(Shown(view)));
}

// Delays 0, 5 and 30 give 80, 50 and 300 ms: one start during the load for frame 1, one per Step
// for frames 2 and 3, then 80 again on the wrap to frame 1.
TEST_F(AnimatedGifViewTest, TheTimerAsksForTheFrameDelayInTensOfMillisecondsAnd80ForNone)
{
	std::vector<SFrame> frames = {{0, 0, {"R"}}, {0, 0, {"G"}}, {0, 0, {"B"}}};
	frames[0].delay = 0;
	frames[1].delay = 5;
	frames[2].delay = 30;
	Bytes file = MakeAnimation(1, 1, 0, frames);
	CDecompressGif gif((u32)file.size(), true);
	CAnimatedGifView view(nullptr, kAt, &gif);
	Load(view, gif, file, load_Whole);
	ASSERT_TRUE(view.mImageTimer);
	EXPECT_TRUE(view.mStartTimer);
	for (u32 i = 0; i < 3; i++) Step(view);
	EXPECT_EQ((std::vector<u32>{80, 50, 300, 80}), Starts());
}

// Frame 2 waits for the user: stepping onto it starts no timer, so only the load's start is
// recorded and mStartTimer is false until a left click or the space bar.
TEST_F(AnimatedGifViewTest, AFrameThatWaitsForTheUserStopsUntilAClickOrTheSpaceBar)
{
	struct SResume {
		const char *name;
		std::function<void(CAnimatedGifView &)> act;
		bool resumes;
	};
	const SResume resumes[] = {
		{"left click", [](CAnimatedGifView &v) { v.MouseUp(MouseAt(4, 3)); }, true},
		{"space bar", [](CAnimatedGifView &v) { v.KeyUp(Key(kKey_Space)); }, true},
		{"right click", [](CAnimatedGifView &v) { v.MouseUp(MouseAt(4, 3, mouseButton_Right)); }, false},
		{"another key", [](CAnimatedGifView &v) { v.KeyUp(Key(kKey_Space + 1)); }, false},
	};
	for (const SResume &r : resumes) {
		SCOPED_TRACE(r.name);
		Starts().clear();
		std::vector<SFrame> frames = {{0, 0, {"R"}}, {0, 0, {"G"}}, {0, 0, {"B"}}};
		frames[1].waits = true;
		Bytes file = MakeAnimation(1, 1, 0, frames);
		CDecompressGif gif((u32)file.size(), true);
		CAnimatedGifView view(nullptr, kAt, &gif);
		Load(view, gif, file, load_Whole);
		Step(view);
		EXPECT_EQ(2u, view.mImageCount);
		EXPECT_FALSE(view.mStartTimer);
		EXPECT_EQ(1u, Starts().size());
		Step(view);	// an expiry left over changes nothing while stopped
		EXPECT_EQ(2u, view.mImageCount);
		r.act(view);
		EXPECT_EQ(r.resumes, (bool)view.mStartTimer);
		if (!r.resumes) continue;
		// A resume starts the timer with 0 ms, so the next frame follows at once instead of after
		// its delay.
		EXPECT_EQ(0u, Starts().back());
		Step(view);
		EXPECT_EQ(3u, view.mImageCount);
		EXPECT_EQ((Picture{"B"}), Shown(view));
	}
}

// The space bar stops a playing animation and restarts a stopped one; PlayImage restarts with a 0
// ms start and StopImage halts the timer.
TEST_F(AnimatedGifViewTest, TheSpaceBarAndPlayStopControlTheTimer)
{
	Bytes file = MakeAnimation(1, 1, 0, {{0, 0, {"R"}}, {0, 0, {"G"}}});
	CDecompressGif gif((u32)file.size(), true);
	CAnimatedGifView view(nullptr, kAt, &gif);
	Load(view, gif, file, load_Whole);
	view.KeyUp(Key(kKey_Space));
	EXPECT_FALSE(view.mStartTimer);
	EXPECT_FALSE(UTimer::IsRunning(view.mImageTimer));
	// A stray expiry while stopped leaves the first frame.
	Step(view);
	EXPECT_EQ(1u, view.mImageCount);
	view.PlayImage();
	EXPECT_TRUE(view.mStartTimer);
	EXPECT_EQ(0u, Starts().back());
	Step(view);
	EXPECT_EQ(2u, view.mImageCount);
	view.StopImage();
	EXPECT_FALSE(UTimer::IsRunning(view.mImageTimer));
	view.KeyUp(Key(kKey_Space));
	EXPECT_TRUE(view.mStartTimer);
}

// A one-frame GIF is no animation: no frame list, count or timer, and its image sits at the view's
// top-left although the frame lies at (3,2) on a 6×4 screen; the rest of the area read stays grey.
// Play and the space bar start nothing.
TEST_F(AnimatedGifViewTest, ASingleImageIsAPlainImageAtTheViewsTopLeft)
{
	Bytes file = MakeAnimation(6, 4, 0, {{3, 2, {"RG", "BY"}}});
	for (ELoad load : {load_Whole, load_Bytewise}) {
		CDecompressGif gif((u32)file.size(), true);
		CAnimatedGifView view(nullptr, kAt, &gif);
		Load(view, gif, file, load);
		EXPECT_TRUE(view.mIsComplete);
		EXPECT_FALSE(view.mAnimatedGif);
		EXPECT_EQ(0u, view.mImageInfoList.GetItemCount());
		EXPECT_EQ(0u, view.mImageCount);
		EXPECT_FALSE(view.mImageTimer);
		ASSERT_TRUE(view.mImage);
		EXPECT_EQ((Picture{"RG--", "BY--", "----"}), Shown(view, 4, 3));
		view.PlayImage();
		view.KeyUp(Key(kKey_Space));
		EXPECT_FALSE(view.mStartTimer);
	}
}

TEST_F(AnimatedGifViewTest, AGifWithoutACompleteFrameLeavesAnEmptyView)
{
	Bytes file = MakeAnimation(2, 2, 0, {{0, 0, {"RG", "BY"}}});
	// Drops the trailer and the image's last bytes, then puts the trailer back, so the only frame
	// never completes.
	Bytes cut(file.begin(), file.end() - 4);
	cut.push_back(';');
	CDecompressGif gif((u32)cut.size(), true);
	CAnimatedGifView view(nullptr, kAt, &gif);
	// The decoder may raise an error on the cut file; either way the view must stay empty.
	try {
		Load(view, gif, cut, load_Whole);
	} catch (const CErrorMessage &) {
	}
	EXPECT_EQ(0u, view.mImageInfoList.GetItemCount());
	EXPECT_FALSE(view.mImage);
	EXPECT_EQ((Picture{"--", "--"}), Shown(view, 2, 2));
}

TEST_F(AnimatedGifViewTest, ABackgroundImageThatCannotBeMadeRaisesAMemoryError)
{
	// A logical screen of no size: its background images cannot be made.
	Bytes file = MakeAnimation(0, 0, 0, {{0, 0, {"R"}}, {0, 0, {"G"}}});
	CDecompressGif gif((u32)file.size(), true);
	CAnimatedGifView view(nullptr, kAt, &gif);
	// Decodes and sets each image without FinishImage, so the expected error is checked on the one
	// call that must raise it.
	for (u32 i = 0; i < 10 && !gif.IsComplete(); i++)
		if (gif.Decompress(file.data(), (u32)file.size())) view.SetImage(0, 0);
	ExpectError(errorType_Memory, 101, [&] { view.FinishImage(); });
}

// Animations made by the fixture script, against the frames its reference composes.
class AnimatedGifFixtures : public AnimatedGifViewTest {};

// Each "anim" fixture against its reference frames in the .ppm beside it; skipped unless the
// fixture folder is set.
TEST_F(AnimatedGifFixtures, ComposedFramesMatchTheReferenceAcrossTwoLoops)
{
	if (FixtureFolder().empty()) GTEST_SKIP() << "run by tests/graphics_images.sh";
	std::vector<std::string> cases = FixtureCases("anim");
	EXPECT_GE(cases.size(), 2u);
	for (const std::string &name : cases) {
		Bytes file;
		ASSERT_TRUE(ReadFile(FixtureFolder() + "\\" + name, file)) << name;
		std::vector<SReference> expected = ReadFrames(FixtureFolder() + "\\" + name + ".ppm");
		ASSERT_FALSE(expected.empty()) << name;
		for (ELoad load : {load_Whole, load_Bytewise}) {
			std::string what = name + (load == load_Whole ? " whole" : " bytewise");
			CDecompressGif gif((u32)file.size(), true);
			// A 1×1 rectangle at the origin, so the view grows to exactly the logical screen the
			// target covers.
			CAnimatedGifView view(nullptr, SRect(0, 0, 1, 1), &gif);
			Load(view, gif, file, load);
			ASSERT_EQ(expected.size(), view.mImageInfoList.GetItemCount()) << what;
			for (size_t step = 0; step < 2 * expected.size(); step++) {
				if (step) Step(view);
				StImage target(view.mGifInfo.width, view.mGifInfo.depth);
				Clear(target, kGrey);
				view.Draw(target, view.mBounds, 32);
				ExpectPixels(target, expected[step % expected.size()], what + " step " + std::to_string(step));
			}
		}
	}
}
