@rem Starts the door in its door directory (the folder "door" beside this
@rem file) with the arguments the BBS gives: the BBS's command line names this
@rem file in place of galeview.exe.
@cd /d "%~dp0door" && "%~dp0galeview.exe" %*
