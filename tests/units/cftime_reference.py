#!/usr/bin/python3
"""Prints reference cases of the CF calendars computed by cftime, one per line:

  n2d|CALENDAR|UNITS|VALUE|Y M D h m s us|PREVIOUS DAY Y M D|NEXT DAY Y M D
  d2n|CALENDAR|UNITS|Y M D h m s us|VALUE

With the argument "far-years", instead, one line per value whose date lies in the years 1 to
100 or 9999 to 12000 (the edges of the years a VT_DATE holds and beyond them):

  far|CALENDAR|UNITS|VALUE|Y M D h m s us|HAS_VT_DATE

HAS_VT_DATE is 1 when the date's fields name a day of the proleptic Gregorian calendar in the
years 100 to 9999, 0 otherwise.

Years are astronomical (has_year_zero=True: year 0 precedes year 1). Exits with 3 when cftime
is not installed.
"""
import calendar as gregorian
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


FAR_UNITS = ["days since 0001-01-01 00:00:00", "days since 2000-01-01", "hours since 1970-01-01"]
FAR_YEARS = list(range(1, 101)) + list(range(9999, 12001, 7)) + [12000]


def has_vt_date(d):
    return 100 <= d.year <= 9999 and d.day <= gregorian.monthrange(d.year, d.month)[1]


def far_years():
    for calendar in CALENDARS:
        # Days below 29 exist in every calendar; hours in quarter days keep the values exact.
        dates = [cftime.datetime(y, 1 + y % 12, 1 + y % 28, 6 * (y % 4), calendar=calendar,
                                 has_year_zero=True) for y in FAR_YEARS]
        for units in FAR_UNITS:
            values = cftime.date2num(dates, units, calendar=calendar, has_year_zero=True)
            back = cftime.num2date(values, units, calendar=calendar, has_year_zero=True)
            for value, d in zip(values, back):
                print("far|%s|%s|%r|%s|%d" % (calendar, units, float(value), fields(d),
                                              has_vt_date(d)))


if sys.argv[1:] == ["far-years"]:
    far_years()
    sys.exit(0)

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
