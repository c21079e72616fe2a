@echo off
rem kelmar-weekly.bat: KELMAR's weekly run in a file area, for a scheduled task.
rem
rem   kelmar-weekly.bat AREA [SWITCHES]      for instance: kelmar-weekly.bat C:\BBS\NODES /Z
rem
rem Runs, in the folder AREA, the kelmar.exe beside this file (without one here, the one on
rem the PATH) with the switches given. An AREA with spaces or with characters of cmd's own
rem (such as & ^ ( ) , ; =) is given in double quotes: "C:\BBS\R&D NODES".
rem
rem While this week's files are not there yet (exit code 4) or a passing failure stopped
rem the run (1: another program's lock on the listing, or the listing open in a program
rem that shares it with none; the listing changed during the run; a full or failing
rem disk), it tries again every 30 minutes, for up to two days: the
rem codes and the tries of KELMAR's systemd timer. What every run says, the reasons on
rem standard error included, is added to kelmar.log beside this file, after a line with the
rem date and time of the try. The last run's code is passed on, and 6 (done already this
rem week) as 0, so that the task shows only a failure.
rem
rem Set before it runs, these change what it does:
rem   KELMAR_WEEKLY_LOG    the log file          (kelmar.log beside this file)
rem   KELMAR_WEEKLY_WAIT   seconds between tries (1800)
rem   KELMAR_WEEKLY_TRIES  tries at most         (96)
rem
rem The area is used only within double quotes, where cmd takes & and the like for text.
setlocal DisableDelayedExpansion
set "area=%~1"
if "%area%"=="" (
  >&2 echo usage: kelmar-weekly.bat AREA [SWITCHES], for instance: kelmar-weekly.bat C:\BBS\NODES /Z
  exit /b 2
)
rem The switches are the command line after the area, as typed: cmd's own splitting of
rem arguments would break --log=FILE in two at its "=". They are what is left once the
rem area as typed (%1, its quotes included) is cut from the front of the line, one
rem character a turn (a substitution of %1 would be parsed, and an "=" in the area would end
rem its pattern). Each turn cmd parses what is left anew: while a quoted area's opening
rem quote is gone and its closing one is not, the rest is set within quotes of its own, so
rem that every "&" of the line stays within quotes, as it was typed.
set args=%*
set first=%1
set quoted=
if "%~1"==%1 set quoted=1
rem A cmd that gives back a string's last character for a cut past its end (Wine 10's)
rem would never empty first: no more turns than a path can have characters.
set turns=0
:cut
if not defined first goto cut_done
set /a turns+=1
if %turns% gtr 300 (
  >&2 echo kelmar-weekly: this cmd cannot cut the area from the command line
  exit /b 2
)
set "first=%first:~1%"
if not defined quoted goto cut_plain
if not defined first goto cut_plain
set "args=%args:~1%"
goto cut
:cut_plain
set args=%args:~1%
goto cut
:cut_done
set switches=%args%
rem Not named "kelmar": Windows' names of variables are without case, and KELMAR names
rem the listing file.
set "program=%~dp0kelmar.exe"
if not exist "%program%" set "program=kelmar.exe"
if not defined KELMAR_WEEKLY_LOG set "KELMAR_WEEKLY_LOG=%~dp0kelmar.log"
if not defined KELMAR_WEEKLY_WAIT set KELMAR_WEEKLY_WAIT=1800
if not defined KELMAR_WEEKLY_TRIES set KELMAR_WEEKLY_TRIES=96
rem cd leaves the errorlevel as it was when it succeeds, so it is cleared first (ver);
rem && and || are not used, as Wine's cmd takes both branches.
ver >nul
cd /d "%area%" 2>nul
if errorlevel 1 (
  >>"%KELMAR_WEEKLY_LOG%" echo %date% %time% kelmar-weekly: "%area%": no such folder
  exit /b 2
)
set tries=1
:run
>>"%KELMAR_WEEKLY_LOG%" echo %date% %time% kelmar%switches% in "%area%", try %tries%
"%program%"%switches% >>"%KELMAR_WEEKLY_LOG%" 2>&1
set code=%errorlevel%
rem Tried again, as the systemd unit tries them: 4 and 1. Every other code is final.
if "%code%"=="4" goto again
if "%code%"=="1" goto again
goto done
:again
if %tries% geq %KELMAR_WEEKLY_TRIES% goto done
set /a tries+=1
rem ping waits a second between its echoes and needs no console; timeout stops at once
rem when its input is not one, and Wine has none.
set /a pings=KELMAR_WEEKLY_WAIT+1
ping -n %pings% 127.0.0.1 >nul
goto run
:done
if "%code%"=="6" set code=0
exit /b %code%
