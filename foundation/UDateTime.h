#pragma once
// Tick counts, the date stamp (also the date format on the wire) and localized date and time text.
#include "Base.h"

// seconds counts the day of the month from 1, so January 1 at 00:00:00 is 86400.
struct SDateTimeStamp {
	u16 year;
	u16 msecs;
	u32 seconds;

	// Both compare the moments meant, so seconds past the end of the year count into the next.
	bool operator!=(const SDateTimeStamp &inOther) const;
	bool operator>(const SDateTimeStamp &inOther) const;
};

// Month 1 to 12, day 1 to 31, weekDay 1 Monday to 7 Sunday; rsvd is 0.
struct SCalendarDate {
	u16 year;
	u16 month;
	u16 day;
	u16 hour;
	u16 minute;
	u16 second;
	u16 weekDay;
	u16 rsvd;
};

// DateToText options: the first date bit set of Numeric, Abbreviated, Short chooses the date, else any of
// 0x0F gives the long date; Time adds hours and minutes, TimeSeconds the seconds too.
enum {
	kDateText_Short = 0x01,
	kDateText_Numeric = 0x02,
	kDateText_Abbreviated = 0x04,
	kDateText_Long = 0x08,
	kDateText_Time = 0x10,
	kDateText_TimeSeconds = 0x20
};

class UDateTime {
public:
	// Since Windows started; the millisecond count wraps after about 49.7 days.
	static u32 GetSeconds();
	static u32 GetMilliseconds();

	static void GetDateTimeStamp(SDateTimeStamp &outStamp);
	// A year below 100 is taken as 1900 + year; the calendar is ignored.
	static bool IsLeapYear(s32 inCalendar, u32 inYear);

	// Local date and time text in the user's locale; no terminator; returns the count.
	static u32 DateToText(const SCalendarDate &inDate, void *outText, u32 inMaxSize, u32 inOptions);
	static u32 DateToText(const SDateTimeStamp &inStamp, void *outText, u32 inMaxSize, u32 inOptions);
	static u32 DateToText(void *outText, u32 inMaxSize, u32 inOptions);
};

// Calendar time to stamp (a month above 12 is taken as 12).
void _CalendarToStamp(const SCalendarDate &inDate, u16 inMsecs, SDateTimeStamp &outStamp);
// The moment a stamp means; false, with nothing changed, when Windows cannot convert it.
bool _StampToCalendar(const SDateTimeStamp &inStamp, SCalendarDate &outDate, u16 &outMsecs);
