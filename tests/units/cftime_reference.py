#!/usr/bin/python3
"""Prints reference cases of the CF calendars computed by cftime, one per line:

  n2d|CALENDAR|UNITS|VALUE|Y M D h m s us|PREVIOUS DAY Y M D|NEXT DAY Y M D
  d2n|CALENDAR|UNITS|Y M D h m s us|VALUE

Years are astronomical (has_year_zero=True: year 0 precedes year 1). Exits with 3 when cftime
is not installed.
"""
import sys
import warnings

try:
    import cftime
except ImportError:
    print("cftime is not installed", file=sys.stderr)
    sys.exit(3)

warnings.simplefilter("ignore")

CALENDARS = ["standard", "gregorian", "proleptic_gregorian", "noleap", "365_day",
             "all_leap", "366_day", "360_day", "julian"]
REFERENCES = ["0001-01-01", "1500-01-01 00:00:00", "1582-10-15", "1970-01-01",
              "2000-06-15 12:00:00", "-0100-03-01"]
SECONDS_PER_UNIT = {"seconds": 1.0, "minutes": 60.0, "hours": 3600.0, "days": 86400.0}
# Offsets in days: both signs, small and large, whole and fractional, across 1582.
OFFSETS_IN_DAYS = [-1000000.25, -300000.5, -36524.75, -1.5, 0.0, 0.1, 1.0, 59.0, 365.5,
                   10000.3, 146097.0, 300000.125, 730000.6]


def fields(d):
    return "%d %d %d %d %d %d %d" % (d.year, d.month, d.day, d.hour, d.minute, d.second,
                                     d.microsecond)


def day_fields(d):
    return "%d %d %d" % (d.year, d.month, d.day)


for calendar in CALENDARS:
    for reference in REFERENCES:
        for unit, seconds in SECONDS_PER_UNIT.items():
            units = "%s since %s" % (unit, reference)
            for offset in OFFSETS_IN_DAYS:
                value = offset * 86400.0 / seconds
                d = cftime.num2date(value, units, calendar=calendar, has_year_zero=True)
                one_day = cftime.num2date(1.0, "days since 2000-01-01", calendar=calendar,
                                          has_year_zero=True) - \
                    cftime.num2date(0.0, "days since 2000-01-01", calendar=calendar,
                                    has_year_zero=True)
                print("n2d|%s|%s|%r|%s|%s|%s" % (calendar, units, value, fields(d),
                                                day_fields(d - one_day), day_fields(d + one_day)))
                back = cftime.date2num(d, units, calendar=calendar, has_year_zero=True)
                print("d2n|%s|%s|%s|%r" % (calendar, units, fields(d), float(back)))
