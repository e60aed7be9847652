/*
 * Converts calendar dates to stamps and compares stamps by the moment they mean. Each side is
 * round-tripped through the calendar first, so overflowing seconds roll into the next year.
 */
#include "UDateTime.h"

namespace {

const u16 kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

SDateTimeStamp Normalized(const SDateTimeStamp &inStamp)
{
	SDateTimeStamp stamp = inStamp;
	SCalendarDate date;
	u16 msecs;
	if (_StampToCalendar(inStamp, date, msecs))
		_CalendarToStamp(date, msecs, stamp);
	return stamp;
}

}

bool UDateTime::IsLeapYear(s32, u32 inYear)
{
	if (inYear < 100)
		inYear += 1900;
	return (inYear % 4 == 0 && inYear % 100 != 0) || inYear % 400 == 0;
}

void _CalendarToStamp(const SCalendarDate &inDate, u16 inMsecs, SDateTimeStamp &outStamp)
{
	u32 month = inDate.month > 12 ? 12 : inDate.month < 1 ? 1 : inDate.month;
	// For 1 March of a leap year: 59 + 1 = 60, plus the leap day gives 61, so midnight is seconds
	// 61 * 86400 = 5270400.
	u32 days = kDaysBeforeMonth[month - 1] + inDate.day;
	if (month > 2 && UDateTime::IsLeapYear(0, inDate.year))
		days++;
	outStamp.year = inDate.year;
	outStamp.msecs = inMsecs;
	outStamp.seconds = ((days * 24 + inDate.hour) * 60 + inDate.minute) * 60 + inDate.second;
}

bool SDateTimeStamp::operator!=(const SDateTimeStamp &inOther) const
{
	SDateTimeStamp a = Normalized(*this), b = Normalized(inOther);
	return a.year != b.year || a.seconds != b.seconds || a.msecs != b.msecs;
}

bool SDateTimeStamp::operator>(const SDateTimeStamp &inOther) const
{
	SDateTimeStamp a = Normalized(*this), b = Normalized(inOther);
	if (a.year != b.year)
		return a.year > b.year;
	if (a.seconds != b.seconds)
		return a.seconds > b.seconds;
	return a.msecs > b.msecs;
}
