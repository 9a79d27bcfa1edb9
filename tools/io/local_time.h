// The local time zone, for the times of day the tool writes into a
// crontab, which runs its lines by local time.
#ifndef TALVEN_TOOLS_IO_LOCAL_TIME_H_
#define TALVEN_TOOLS_IO_LOCAL_TIME_H_

namespace talven::tools {

// The minute of the local day (0 to 1439) that is `utc_minute` (0 to
// 1439) of today's UTC day, as the local time zone stands now.
int local_minute_of_utc(int utc_minute);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_IO_LOCAL_TIME_H_
