#include <gtest/gtest.h>
#include "UClipboard.h"
#include "UError.h"
#include "UMemory.h"
#include "Win.h"
#include <cstring>
#include <string>
#include <thread>

namespace {

// The clipboard's bytes of a format as they stand, whole block; "<none>" when it holds none.
std::string RawClipboard(UINT inFormat = CF_TEXT)
{
	std::string bytes = "<none>";
	if (!::OpenClipboard(nullptr)) return "<not open>";
	if (HGLOBAL block = ::GetClipboardData(inFormat)) {
		if (const char *p = (const char *)::GlobalLock(block)) {
			bytes.assign(p, ::GlobalSize(block));
			::GlobalUnlock(block);
		}
	}
	::CloseClipboard();
	return bytes;
}

// The clipboard text up to and with its NUL.
std::string RawClipboardText()
{
	std::string bytes = RawClipboard();
	size_t end = bytes.find('\0');
	return end == std::string::npos ? bytes : bytes.substr(0, end + 1);
}

// Puts the bytes as they are, NUL or not, on the clipboard as its text.
void PutRawClipboard(const std::string &inBytes)
{
	HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, inBytes.size());
	ASSERT_NE(nullptr, block);
	std::memcpy(::GlobalLock(block), inBytes.data(), inBytes.size());
	::GlobalUnlock(block);
	HWND owner = ::CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
	ASSERT_TRUE(::OpenClipboard(owner));
	::EmptyClipboard();
	EXPECT_NE(nullptr, ::SetClipboardData(CF_TEXT, block));
	::CloseClipboard();
	::DestroyWindow(owner);
}

void EmptyRawClipboard()
{
	ASSERT_TRUE(::OpenClipboard(nullptr));
	::EmptyClipboard();
	::CloseClipboard();
}

std::string Contents(THdl inHdl)
{
	if (!inHdl) return "<null>";
	StHdl hdl(inHdl);
	StHandleLocker lock(hdl);
	return std::string((const char *)lock.Data(), UMemory::GetSize(hdl));
}

TEST(UClipboard, SetDataWritesCarriageReturnLineFeedAndNUL)
{
	struct SCase { std::string text, clipboard; } cases[] = {
		{"A\rB", std::string("A\r\nB\0", 5)},
		{"", std::string("\0", 1)},
		{"\r", std::string("\r\n\0", 3)},
		{"A\r\r", std::string("A\r\n\r\n\0", 6)},
		{"A\nB", std::string("A\nB\0", 4)},
		{std::string(3000, '\r'), [] { std::string s; for (int i = 0; i < 3000; i++) s += "\r\n"; return s + '\0'; }()},
	};
	for (const SCase &c : cases) {
		UClipboard::SetData("text/plain", c.text.data(), u32(c.text.size()));
		EXPECT_EQ(c.clipboard, RawClipboardText()) << c.text.size();
		EXPECT_EQ(nullptr, ::GetOpenClipboardWindow());
	}
}

TEST(UClipboard, GetDataDropsEveryLineFeed)
{
	struct SCase { std::string clipboard, text; } cases[] = {
		{std::string("A\r\nB\0", 5), "A\rB"},
		{std::string("A\nB\nC\0", 6), "ABC"},
		{std::string("\r\n\r\n\0", 5), "\r\r"},
		{std::string("\0", 1), ""},
		{std::string("AB\0CD\0", 6), "AB"},
	};
	for (const SCase &c : cases) {
		PutRawClipboard(c.clipboard);
		EXPECT_EQ(c.text, Contents(UClipboard::GetData("text/plain"))) << c.clipboard;
		EXPECT_EQ(nullptr, ::GetOpenClipboardWindow());
	}
}

TEST(UClipboard, RoundTripKeepsSingleCarriageReturns)
{
	UClipboard::SetData("text/plain", "A\rB\r", 4);
	EXPECT_EQ("A\rB\r", Contents(UClipboard::GetData("text/plain")));
}

// A text without its NUL ends where its block ends, not wherever the next zero byte in memory happens to be.
TEST(UClipboard, TextIsReadNoFurtherThanItsBlock)
{
	const char memory[] = "ABC\nD" "EF\nG";
	struct SCase { u32 maxSize; std::string text; } cases[] = {
		{3, "ABC"},
		{5, "ABCD"},
		{0, ""},
		{sizeof(memory), "ABCDEFG"},
	};
	for (const SCase &c : cases) EXPECT_EQ(c.text, Contents(_ClipTextFromWin(memory, c.maxSize))) << c.maxSize;
}

// Wine itself puts a NUL in the last byte of a text block; the text read is what the block holds, no more.
TEST(UClipboard, GetDataOfABlockWithoutNUL)
{
	PutRawClipboard(std::string(4096, 'x'));
	std::string text = Contents(UClipboard::GetData("text/plain"));
	std::string raw = RawClipboardText();
	EXPECT_EQ(raw.size() - 1, text.size());
	EXPECT_TRUE(raw.compare(0, raw.size() - 1, text) == 0);
	EXPECT_LE(text.size(), 4096u);
}

TEST(UClipboard, OnlyPlainTextIsExchanged)
{
	PutRawClipboard(std::string("keep\0", 5));
	for (const char *type : {"text/html", "TEXT/PLAIN", "text/plain ", "text/plai", ""}) {
		UClipboard::SetData(type, "other", 5);
		EXPECT_EQ(std::string("keep\0", 5), RawClipboardText()) << type;
		EXPECT_EQ(nullptr, UClipboard::GetData(type)) << type;
	}
	EXPECT_EQ(nullptr, UClipboard::GetData(nullptr));
	EXPECT_EQ(u32(CF_TEXT), _MIMEToWinClipFormat("text/plain"));
}

TEST(UClipboard, GetDataOfAnEmptyClipboardIsNull)
{
	EmptyRawClipboard();
	EXPECT_EQ(nullptr, UClipboard::GetData("text/plain"));
}

// Windows refuses the data of a clipboard emptied while opened without an owner window.
TEST(UClipboard, SetDataOwnsTheClipboardThroughAWindowOfItsOwn)
{
	UClipboard::SetData("text/plain", "owned", 5);
	HWND owner = ::GetClipboardOwner();
	ASSERT_NE(nullptr, owner);
	char name[64] = "";
	::GetClassNameA(owner, name, sizeof(name));
	EXPECT_STREQ("UClipboard-owner", name);
	EXPECT_FALSE(::IsWindowVisible(owner));
	UClipboard::SetData("text/plain", "again", 5);
	EXPECT_EQ(owner, ::GetClipboardOwner());
}

// While another thread holds the clipboard open, reading gives null and writing raises the mapped system error;
// the refused text never reaches the clipboard.
TEST(UClipboard, ClipboardHeldElsewhere)
{
	PutRawClipboard(std::string("held\0", 5));
	HANDLE opened = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
	HANDLE release = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
	std::thread holder([&] {
		HWND w = ::CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
		bool open = ::OpenClipboard(w) != 0;
		::SetEvent(opened);
		::WaitForSingleObject(release, 10000);
		if (open) ::CloseClipboard();
		::DestroyWindow(w);
	});
	::WaitForSingleObject(opened, 10000);
	EXPECT_EQ(nullptr, UClipboard::GetData("text/plain"));
	try {
		UClipboard::SetData("text/plain", "lost", 4);
		ADD_FAILURE() << "no error";
	} catch (const SError &err) {
		EXPECT_EQ(4, err.type);	// access denied, mapped
		EXPECT_EQ(117, err.id);
		EXPECT_EQ(ERROR_ACCESS_DENIED, err.special);
	}
	::SetEvent(release);
	holder.join();
	::CloseHandle(opened);
	::CloseHandle(release);
	EXPECT_EQ(std::string("held\0", 5), RawClipboardText());
}

}
