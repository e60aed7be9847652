/*
 * Checks UDateTime's stamp arithmetic and its text forms. A stamp holds a year, milliseconds and
 * seconds counted from the start of day zero of that year, so 1 January at midnight is 86400;
 * seconds that run past the year and milliseconds past 999 carry forward. Conversions and
 * comparisons are checked against hand-counted days. DateToText is checked against what
 * GetDateFormatA and GetTimeFormatA give for the user's locale, so the expected texts follow the
 * machine's settings.
 */
#include <gtest/gtest.h>
#include "UDateTime.h"
#include "Win.h"
#include <cstring>
#include <string>

namespace {

const u32 kDay = 86400;

// The eighth field is left zero, because StampToCalendar compares whole records with memcmp.
SCalendarDate Calendar(u16 inYear, u16 inMonth, u16 inDay, u16 inHour, u16 inMinute, u16 inSecond, u16 inWeekDay = 0)
{
	return SCalendarDate{inYear, inMonth, inDay, inHour, inMinute, inSecond, inWeekDay, 0};
}

SYSTEMTIME SystemTime(const SCalendarDate &inDate)
{
	SYSTEMTIME time = {};
	time.wYear = inDate.year;
	time.wMonth = inDate.month;
	time.wDay = inDate.day;
	time.wHour = inDate.hour;
	time.wMinute = inDate.minute;
	time.wSecond = inDate.second;
	// weekDay runs from 1 for Monday to 7 for Sunday (1 January 2024 converts to 1 and 7 January
	// to 7), while Windows counts Sunday as 0; the remainder maps 7 to 0.
	time.wDayOfWeek = inDate.weekDay % 7;
	return time;
}

// What the user's locale makes of a date or time, asked of Windows the same way.
std::string LocaleDate(const SYSTEMTIME &inTime, DWORD inFlags, const char *inPicture = nullptr)
{
	char text[256];
	// The count Windows returns includes the closing NUL, hence count - 1; a failure gives an
	// empty text.
	int count = ::GetDateFormatA(LOCALE_USER_DEFAULT, inFlags, &inTime, inPicture, text, sizeof(text));
	return count > 0 ? std::string(text, count - 1) : std::string();
}

std::string LocaleTime(const SYSTEMTIME &inTime, DWORD inFlags)
{
	char text[256];
	int count = ::GetTimeFormatA(LOCALE_USER_DEFAULT, inFlags, &inTime, nullptr, text, sizeof(text));
	return count > 0 ? std::string(text, count - 1) : std::string();
}

std::string Text(const SDateTimeStamp &inStamp, u32 inOptions, u32 inMaxSize = 255)
{
	char text[256];
	// inMaxSize defaults to 255 so the call stays within the 256-byte buffer.
	u32 count = UDateTime::DateToText(inStamp, text, inMaxSize, inOptions);
	return std::string(text, count);
}

std::string Text(const SCalendarDate &inDate, u32 inOptions, u32 inMaxSize = 255)
{
	char text[256];
	u32 count = UDateTime::DateToText(inDate, text, inMaxSize, inOptions);
	return std::string(text, count);
}

TEST(UDateTime, StampRecordLayout)
{
	// Two u16 fields and a u32 with no padding: year at 0, milliseconds at 2, seconds at 4.
	EXPECT_EQ(8u, sizeof(SDateTimeStamp));
	EXPECT_EQ(0u, offsetof(SDateTimeStamp, year));
	EXPECT_EQ(2u, offsetof(SDateTimeStamp, msecs));
	EXPECT_EQ(4u, offsetof(SDateTimeStamp, seconds));
	EXPECT_EQ(16u, sizeof(SCalendarDate));
}

TEST(UDateTime, LeapYears)
{
	// Years divisible by 100 are leap only when divisible by 400, yet year 0 is expected to be not
	// leap.
	const struct { u32 year; bool leap; } cases[] = {
		{2024, true}, {2023, false}, {2000, true}, {1900, false}, {2100, false}, {2400, true}, {1996, true},
		{96, true}, {0, false}, {4, true}, {99, false}, {100, false}, {1601, false},
	};
	for (const auto &c : cases)
		EXPECT_EQ(c.leap, UDateTime::IsLeapYear(0, c.year)) << c.year;
	EXPECT_TRUE(UDateTime::IsLeapYear(12345, 2024));	// the calendar is ignored
}

TEST(UDateTime, CalendarToStampCountsDaysFromOne)
{
	const struct { SCalendarDate date; u32 seconds; } cases[] = {
		{Calendar(2023, 1, 1, 0, 0, 0), kDay},
		{Calendar(2023, 1, 31, 23, 59, 59), 32 * kDay - 1},
		{Calendar(2024, 2, 29, 0, 0, 0), (31 + 29) * kDay},
		{Calendar(2024, 3, 1, 12, 0, 0), (59 + 1 + 1) * kDay + 43200},
		{Calendar(2023, 3, 1, 12, 0, 0), (59 + 1) * kDay + 43200},
		{Calendar(2000, 12, 31, 1, 2, 3), (335 + 31) * kDay + 3723},
		{Calendar(1900, 12, 31, 0, 0, 0), (334 + 31) * kDay},
		{Calendar(2023, 14, 1, 0, 0, 0), (334 + 1) * kDay},	// month taken as at most 12
	};
	// Worked: 1 March 2024 is day 31 + 29 + 1 = 61 of a leap year, so noon gives 61 * 86400 +
	// 43200; in 2023 the same date is day 60.
	for (const auto &c : cases) {
		SDateTimeStamp stamp = {};
		// The 321 milliseconds go into msecs unchanged, and the year is copied as given.
		_CalendarToStamp(c.date, 321, stamp);
		EXPECT_EQ(c.date.year, stamp.year);
		EXPECT_EQ(321, stamp.msecs);
		EXPECT_EQ(c.seconds, stamp.seconds) << c.date.year << "-" << c.date.month << "-" << c.date.day;
	}
}

TEST(UDateTime, StampToCalendar)
{
	// Day zero of a year is 31 December of the year before, seconds beyond the year's length run
	// into the next year, and 1500 milliseconds carry one second, leaving 500.
	const struct { SDateTimeStamp stamp; SCalendarDate date; u16 msecs; } cases[] = {
		{{2024, 0, kDay}, Calendar(2024, 1, 1, 0, 0, 0, 1), 0},
		{{2024, 999, 31 * kDay + 13 * 3600 + 5 * 60 + 9}, Calendar(2024, 1, 31, 13, 5, 9, 3), 999},
		{{2024, 0, (31 + 29) * kDay}, Calendar(2024, 2, 29, 0, 0, 0, 4), 0},
		{{2024, 0, 7 * kDay}, Calendar(2024, 1, 7, 0, 0, 0, 7), 0},
		{{2023, 0, 365 * kDay + 86399}, Calendar(2023, 12, 31, 23, 59, 59, 7), 0},
		{{2023, 0, 366 * kDay}, Calendar(2024, 1, 1, 0, 0, 0, 1), 0},	// past the end of the year
		{{2024, 0, 0}, Calendar(2023, 12, 31, 0, 0, 0, 7), 0},
		{{2024, 1500, kDay}, Calendar(2024, 1, 1, 0, 0, 1, 1), 500},
		{{2024, 0, 0xFFFFFFFF}, Calendar(2160, 2, 6, 6, 28, 15, 3), 0},
	};
	for (const auto &c : cases) {
		SCalendarDate date = {};
		u16 msecs = 7;
		ASSERT_TRUE(_StampToCalendar(c.stamp, date, msecs)) << c.stamp.seconds;
		EXPECT_EQ(0, std::memcmp(&c.date, &date, sizeof(date)))
			<< c.stamp.seconds << ": " << date.year << "-" << date.month << "-" << date.day << " " << date.hour
			<< ":" << date.minute << ":" << date.second << " day " << date.weekDay;
		EXPECT_EQ(c.msecs, msecs);
	}
}

TEST(UDateTime, StampToCalendarLeavesOutputWhenWindowsCannot)
{
	// Each stamp falls before 1 January 1601: year 0, year 1600, and second kDay - 1 of 1601,
	// which is still its day zero.
	const SDateTimeStamp stamps[] = {{0, 0, kDay}, {1600, 0, kDay}, {1601, 0, kDay - 1}};
	for (const SDateTimeStamp &stamp : stamps) {
		SCalendarDate date = Calendar(1, 2, 3, 4, 5, 6, 7);
		u16 msecs = 77;
		// On failure, the date and milliseconds keep their sentinel values.
		EXPECT_FALSE(_StampToCalendar(stamp, date, msecs)) << stamp.year;
		EXPECT_EQ(1, date.year);
		EXPECT_EQ(7, date.weekDay);
		EXPECT_EQ(77, msecs);
	}
}

TEST(UDateTime, StampsCompareByMoment)
{
	const u32 dec31 = 365 * kDay;
	// Worked: 2023 has 365 days, so day 366 of 2023 is 1 January 2024, and 366 * kDay + 60 equals
	// 2024's kDay + 60; 1000 milliseconds likewise equal one second.
	const struct { SDateTimeStamp a, b; bool different, later; } cases[] = {
		{{2023, 0, dec31}, {2024, 0, kDay + 60}, true, false},
		{{2024, 0, kDay + 60}, {2023, 0, dec31}, true, true},
		{{2023, 5, 5000}, {2023, 5, 5000}, false, false},
		{{2023, 5, 5001}, {2023, 5, 5000}, true, true},
		{{2023, 6, 5000}, {2023, 5, 5000}, true, true},
		{{2023, 4, 5000}, {2023, 5, 5000}, true, false},
		{{2022, 0, 9 * kDay}, {2023, 0, kDay}, true, false},
		// Seconds past the end of a year mean a day of the next one.
		{{2023, 0, 366 * kDay + 3600}, {2024, 0, kDay + 60}, true, true},
		{{2023, 0, 366 * kDay + 60}, {2024, 0, kDay + 60}, false, false},
		{{2024, 0, kDay + 60}, {2023, 0, 366 * kDay + 60}, false, false},
		{{2023, 1000, kDay}, {2023, 0, kDay + 1}, false, false},
	};
	for (const auto &c : cases) {
		EXPECT_EQ(c.different, c.a != c.b) << c.a.year << "/" << c.a.seconds << " vs " << c.b.year << "/" << c.b.seconds;
		EXPECT_EQ(c.later, c.a > c.b) << c.a.year << "/" << c.a.seconds << " vs " << c.b.year << "/" << c.b.seconds;
	}
}

TEST(UDateTime, NumericDateIsExact)
{
	// Numeric text is a fixed MM/DD/YYYY form, not the locale's: 400 days into 2023 is day 35 of
	// 2024, which is 4 February.
	const struct { SDateTimeStamp stamp; const char *text; } cases[] = {
		{{2024, 0, 31 * kDay}, "01/31/2024"},
		{{2024, 0, (31 + 29) * kDay + 86399}, "02/29/2024"},
		{{2024, 0, 367 * kDay}, "01/01/2025"},	// past the end of the year
		{{2023, 0, 400 * kDay}, "02/04/2024"},
		{{2024, 0, 0}, "12/31/2023"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(c.text, Text(c.stamp, kDateText_Numeric)) << c.stamp.seconds;
	// The time of day plays no part in the numeric date.
	EXPECT_EQ("07/04/1999", Text(Calendar(1999, 7, 4, 10, 0, 0, 7), kDateText_Numeric));
}

TEST(UDateTime, DateFormsFollowTheOptionBits)
{
	// Sunday 7 January 2024 at 15:04:09, given both as a calendar date and, below, as a stamp.
	const SCalendarDate date = Calendar(2024, 1, 7, 15, 4, 9, 7);
	const SYSTEMTIME time = SystemTime(date);
	const std::string numeric = "01/07/2024";
	// The abbreviated form is rebuilt with the same picture string, so the expected day and month
	// names come from the user's locale.
	const std::string abbreviated = LocaleDate(time, 0, "ddd',' MMM d',' yyyy");
	const std::string shortDate = LocaleDate(time, DATE_SHORTDATE);
	const std::string longDate = LocaleDate(time, DATE_LONGDATE);
	const std::string hm = LocaleTime(time, TIME_NOSECONDS), hms = LocaleTime(time, 0);
	ASSERT_FALSE(abbreviated.empty());
	ASSERT_FALSE(hm.empty());
	// The two time forms must differ, or the cases could not tell seconds from no seconds.
	ASSERT_NE(hm, hms);
	// Bits 0x01 short, 0x02 numeric, 0x04 abbreviated and 0x08 long choose the date; numeric wins
	// over the others and abbreviated over short. Bits 0x10 and 0x20 add the time without or with
	// seconds, and seconds win. After 0x04 or 0x08 the time follows a comma and a blank, but 0x25,
	// which also sets the short bit, joins with a blank only.
	const struct { u32 options; std::string text; } cases[] = {
		{0x00, ""},
		{0x01, shortDate}, {0x02, numeric}, {0x03, numeric}, {0x04, abbreviated}, {0x05, abbreviated},
		{0x06, numeric}, {0x08, longDate}, {0x0F, numeric},
		{0x10, hm}, {0x20, hms}, {0x30, hms},
		{0x11, shortDate + " " + hm}, {0x12, numeric + " " + hm}, {0x21, shortDate + " " + hms},
		{0x14, abbreviated + ", " + hm}, {0x24, abbreviated + ", " + hms}, {0x28, longDate + ", " + hms},
		{0x25, abbreviated + " " + hms},
	};
	for (const auto &c : cases) {
		// The calendar and stamp forms of the same moment must give the same text for each option
		// set.
		EXPECT_EQ(c.text, Text(date, c.options)) << "options " << c.options;
		EXPECT_EQ(c.text, Text(SDateTimeStamp{2024, 0, 7 * kDay + 15 * 3600 + 4 * 60 + 9}, c.options))
			<< "options " << c.options;
	}
}

TEST(UDateTime, TextRespectsTheMaximum)
{
	const SCalendarDate date = Calendar(2024, 1, 31, 9, 41, 0, 3);
	const std::string hm = LocaleTime(SystemTime(date), TIME_NOSECONDS);
	// Keeps the expected date and time within 20 characters, so the first case fits whole.
	ASSERT_LE(hm.size(), 9u);
	// When the time does not fit, it is dropped together with its blank and the date is kept; a
	// form that cannot fit at all gives no text.
	const struct { u32 options, maximum; std::string text; } cases[] = {
		{0x12, 20, "01/31/2024 " + hm},
		{0x12, 11 + (u32)hm.size(), "01/31/2024 " + hm},
		{0x12, 10 + (u32)hm.size(), "01/31/2024"},	// the time and its blank do not fit: left out whole
		{0x12, 15, "01/31/2024"},	// not more than 5 characters of room
		{0x02, 10, "01/31/2024"},
		{0x02, 9, ""},	// Windows refuses a short buffer
		{0x12, 0, ""},
		{0x10, 6 + (u32)hm.size(), hm},
		{0x10, 5, ""},
	};
	for (const auto &c : cases) {
		char text[64];
		// Filling the buffer with '*' shows any byte written.
		std::memset(text, '*', sizeof(text));
		u32 count = UDateTime::DateToText(date, text, c.maximum, c.options);
		EXPECT_EQ(c.text, std::string(text, count)) << c.options << " in " << c.maximum;
		// The byte at the maximum must stay '*': nothing is written there, not even a closing NUL.
		EXPECT_EQ('*', text[c.maximum]) << c.options << " in " << c.maximum;
	}
}

TEST(UDateTime, UnconvertibleStampGivesNoText)
{
	char text[64];
	std::memset(text, '*', sizeof(text));
	// Stamps in year 0 or 1200 cannot be converted: zero characters, and the buffer is left as it
	// was.
	EXPECT_EQ(0u, UDateTime::DateToText(SDateTimeStamp{0, 0, 0}, text, sizeof(text), 0x32));
	EXPECT_EQ(0u, UDateTime::DateToText(SDateTimeStamp{1200, 0, 5 * kDay}, text, sizeof(text), 0x01));
	EXPECT_EQ('*', text[0]);
}

TEST(UDateTime, CurrentTime)
{
	SYSTEMTIME before, after;
	::GetLocalTime(&before);
	// The stamp and the text are both taken between two readings of the local clock.
	SDateTimeStamp stamp;
	UDateTime::GetDateTimeStamp(stamp);
	char text[64];
	u32 count = UDateTime::DateToText(text, sizeof(text), kDateText_Numeric);
	::GetLocalTime(&after);
	SDateTimeStamp first, last;
	auto toStamp = [](const SYSTEMTIME &t, SDateTimeStamp &s) {
		_CalendarToStamp(Calendar(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond), t.wMilliseconds, s);
	};
	toStamp(before, first);
	toStamp(after, last);
	// The stamp must fall between the two readings, each converted the same way.
	EXPECT_FALSE(first > stamp);
	EXPECT_FALSE(stamp > last);
	const std::string now(text, count);
	// Either reading's date may match, since midnight may pass between them.
	EXPECT_TRUE(now == LocaleDate(before, 0, "MM'/'dd'/'yyyy") || now == LocaleDate(after, 0, "MM'/'dd'/'yyyy")) << now;
}

TEST(UDateTime, TickCounts)
{
	u32 start = ::GetTickCount();
	u32 milliseconds = UDateTime::GetMilliseconds();
	u32 seconds = UDateTime::GetSeconds();
	u32 end = ::GetTickCount();
	// Unsigned differences from start keep this check right even if the tick counter wraps between
	// reads.
	EXPECT_LE(milliseconds - start, end - start);
	// GetSeconds must lie between the two tick counts taken in whole seconds.
	EXPECT_GE(seconds, start / 1000);
	EXPECT_LE(seconds, end / 1000);
}

}
