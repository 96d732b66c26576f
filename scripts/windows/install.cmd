@echo off
rem Installs or upgrades Galeview from this unpacked release folder:
rem   install.cmd [FOLDER]      (default C:\galeview)
rem The programs, galeview-door.cmd, the README, the credits, docs\,
rem licenses\, defaults\ (a copy of the shipped door directory) and
rem SHA256SUMS are replaced. FOLDER\door gets each shipped file it does not
rem hold yet; a file that is there is never written. Nothing else in FOLDER
rem is touched. Running the next version's install.cmd is the upgrade.
setlocal
set "target=%~1"
if "%target%"=="" set "target=C:\galeview"
set "here=%~dp0"
if not exist "%here%galeview.exe" (
  echo install.cmd: run it from an unpacked release folder
  exit /b 1
)
if not exist "%target%" mkdir "%target%"
if not exist "%target%\door" mkdir "%target%\door"
if not exist "%target%\door" goto failed
for %%f in (galeview.exe galeview-update.exe galeview-door.cmd README.md CREDITS.txt SOURCES.txt) do (
  copy /y "%here%%%f" "%target%\%%f" >nul
)
for %%d in (docs licenses) do (
  if exist "%target%\%%d" rmdir /s /q "%target%\%%d"
  xcopy "%here%%%d" "%target%\%%d\" /e /i /q /y >nul
)
if exist "%target%\defaults" rmdir /s /q "%target%\defaults"
xcopy "%here%door" "%target%\defaults\" /e /i /q /y >nul
copy /y "%here%SHA256SUMS-installed" "%target%\SHA256SUMS" >nul
rem Each step's own status is not relied on: what must be there is looked at.
for %%f in (galeview.exe galeview-update.exe galeview-door.cmd SHA256SUMS docs\SYSOP-GUIDE.md licenses\README.txt defaults\city.dat) do (
  if not exist "%target%\%%f" goto failed
)
set /a copied=0
set /a kept=0
pushd "%here%door"
for %%f in (*) do (
  if exist "%target%\door\%%~nxf" (
    set /a kept+=1
  ) else (
    copy "%%f" "%target%\door\%%~nxf" >nul
    if not exist "%target%\door\%%~nxf" goto failed
    set /a copied+=1
  )
)
popd
echo Galeview installed in %target%; door directory %target%\door: %copied% shipped files copied, %kept% already there kept.
exit /b 0
:failed
echo install.cmd: installing into %target% failed
exit /b 1
