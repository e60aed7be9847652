/*
 * Implements the Windows side of the date code. Tick counts come from GetTickCount, and stamps and
 * calendar dates pass to and from SYSTEMTIME. _StampToCalendar finds a stamp's moment by adding
 * its seconds and milliseconds to the year's start as a FILETIME. Text is built by FormatDateTime
 * from a date part and a time part, each formatted by Windows in the user's locale and each
 * dropped whole when it would not fit.
 */
#include "UDateTime.h"
#include "UMath.h"
#include "Win.h"
#include <cstring>

namespace {

// One second, one millisecond and one day in FILETIME's 100-nanosecond units; the day is 86400 *
// 10000000.
const u32 kFileTimeSecond = 10000000;	// 100-nanosecond units
const u32 kFileTimeMilli = 10000;
const u64 kFileTimeDay = 864000000000ull;
const u32 kDateBits = kDateText_Short | kDateText_Numeric | kDateText_Abbreviated | kDateText_Long;
const u32 kTimeBits = kDateText_Time | kDateText_TimeSeconds;

void SystemTimeToCalendar(const SYSTEMTIME &inTime, SCalendarDate &outDate)
{
	outDate.year = inTime.wYear;
	outDate.month = inTime.wMonth;
	outDate.day = inTime.wDay;
	outDate.hour = inTime.wHour;
	outDate.minute = inTime.wMinute;
	outDate.second = inTime.wSecond;
	// Windows counts Sunday as 0, the calendar date counts it as 7, and CalendarToSystemTime maps
	// it back.
	outDate.weekDay = inTime.wDayOfWeek == 0 ? 7 : inTime.wDayOfWeek;
	outDate.rsvd = 0;
}

SYSTEMTIME CalendarToSystemTime(const SCalendarDate &inDate)
{
	SYSTEMTIME time = {};
	time.wYear = inDate.year;
	time.wMonth = inDate.month;
	time.wDayOfWeek = inDate.weekDay == 7 ? 0 : inDate.weekDay;
	time.wDay = inDate.day;
	time.wHour = inDate.hour;
	time.wMinute = inDate.minute;
	time.wSecond = inDate.second;
	return time;
}

// Windows' text without its terminator, or 0 when Windows refuses.
u32 FormatDatePart(const SYSTEMTIME &inTime, u32 inOptions, char *outText, int inSize)
{
	DWORD flags = 0;
	const char *picture = nullptr;
	// Numeric wins over Abbreviated, which wins over Short. The quoted slashes are literal rather
	// than the locale's date separator.
	if (inOptions & kDateText_Numeric)
		picture = "MM'/'dd'/'yyyy";
	else if (inOptions & kDateText_Abbreviated)
		picture = "ddd',' MMM d',' yyyy";
	else
		flags = (inOptions & kDateText_Short) ? DATE_SHORTDATE : DATE_LONGDATE;
	int count = ::GetDateFormatA(LOCALE_USER_DEFAULT, flags, &inTime, picture, outText, inSize);
	// Windows' count includes the terminator, hence the minus one.
	return count > 0 ? (u32)count - 1 : 0;
}

u32 FormatTimePart(const SYSTEMTIME &inTime, u32 inOptions, char *outText, int inSize)
{
	DWORD flags = (inOptions & kDateText_TimeSeconds) ? 0 : TIME_NOSECONDS;
	int count = ::GetTimeFormatA(LOCALE_USER_DEFAULT, flags, &inTime, nullptr, outText, inSize);
	return count > 0 ? (u32)count - 1 : 0;
}

// A part that does not fit in what is left is left out whole, as Windows refuses a short buffer.
u32 FormatDateTime(const SYSTEMTIME &inTime, u8 *outText, u32 inMaxSize, u32 inOptions)
{
	char part[256];
	u32 count = 0;
	if ((inOptions & kDateBits) && inMaxSize) {
		u32 size = FormatDatePart(inTime, inOptions, part, sizeof(part));
		if (size <= inMaxSize) {
			std::memcpy(outText, part, size);
			count = size;
		}
	}
	// The time part is tried only when more than 5 bytes are left. For example, inMaxSize 20 with
	// a 10-byte date leaves 10; a 7-byte time plus a one-byte blank then fits, giving 18.
	if ((inOptions & kTimeBits) && inMaxSize - count > 5) {
		// There is no separator without a date, a blank after a Short or Numeric option, and a
		// comma and blank otherwise.
		const char *separator = count == 0 ? "" : (inOptions & (kDateText_Short | kDateText_Numeric)) ? " " : ", ";
		u32 separatorSize = (u32)std::strlen(separator);
		u32 size = FormatTimePart(inTime, inOptions, part, sizeof(part));
		if (size && separatorSize + size <= inMaxSize - count) {
			std::memcpy(outText + count, separator, separatorSize);
			std::memcpy(outText + count + separatorSize, part, size);
			count += separatorSize + size;
		}
	}
	return count;
}

}

u32 UDateTime::GetSeconds()
{
	return ::GetTickCount() / 1000;
}

u32 UDateTime::GetMilliseconds()
{
	return ::GetTickCount();
}

void UDateTime::GetDateTimeStamp(SDateTimeStamp &outStamp)
{
	SYSTEMTIME now;
	::GetLocalTime(&now);
	SCalendarDate date;
	SystemTimeToCalendar(now, date);
	_CalendarToStamp(date, now.wMilliseconds, outStamp);
}

bool _StampToCalendar(const SDateTimeStamp &inStamp, SCalendarDate &outDate, u16 &outMsecs)
{
	// Neither FILETIME conversion applies a time zone, so the stamp's local time goes in and comes
	// out unshifted.
	SYSTEMTIME yearStart = {};
	yearStart.wYear = inStamp.year;
	yearStart.wMonth = 1;
	yearStart.wDay = 1;
	FILETIME fileTime;
	if (!::SystemTimeToFileTime(&yearStart, &fileTime))
		return false;
	SHuge moment = {fileTime.dwLowDateTime, fileTime.dwHighDateTime}, part;
	// seconds * 10000000 can exceed 32 bits, so the sums are done in 64 bits.
	UMath::Mul64U(inStamp.seconds, kFileTimeSecond, part);
	UMath::Add64(moment, part, moment);
	UMath::Mul64U(inStamp.msecs, kFileTimeMilli, part);
	UMath::Add64(moment, part, moment);
	// The stamp counts the day of the month from 1: adding 2^64 minus a day takes that day off.
	const u64 minusDay = 0 - kFileTimeDay;
	const SHuge back = {(u32)minusDay, (u32)(minusDay >> 32)};
	// A stamp with seconds 86400 thus lands at 1 January 00:00.
	UMath::Add64(moment, back, moment);
	fileTime.dwLowDateTime = moment.low;
	fileTime.dwHighDateTime = moment.high;
	SYSTEMTIME time;
	if (!::FileTimeToSystemTime(&fileTime, &time))
		return false;
	SystemTimeToCalendar(time, outDate);
	outMsecs = time.wMilliseconds;
	return true;
}

u32 UDateTime::DateToText(const SCalendarDate &inDate, void *outText, u32 inMaxSize, u32 inOptions)
{
	return FormatDateTime(CalendarToSystemTime(inDate), (u8 *)outText, inMaxSize, inOptions);
}

u32 UDateTime::DateToText(const SDateTimeStamp &inStamp, void *outText, u32 inMaxSize, u32 inOptions)
{
	SCalendarDate date;
	u16 msecs;
	// A stamp Windows cannot convert gives empty text.
	if (!_StampToCalendar(inStamp, date, msecs))
		return 0;
	return DateToText(date, outText, inMaxSize, inOptions);
}

u32 UDateTime::DateToText(void *outText, u32 inMaxSize, u32 inOptions)
{
	SYSTEMTIME now;
	::GetLocalTime(&now);
	// The current local time goes to the formatter directly, without passing through a stamp.
	return FormatDateTime(now, (u8 *)outText, inMaxSize, inOptions);
}
