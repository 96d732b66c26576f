/* The shared library refused_by_loader needs and the loader cannot find. */
int galeview_test_gone(void) { return 0; }
