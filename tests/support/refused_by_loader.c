/* A program the system's loader refuses: it needs a shared library that is
 * not where the loader looks (built without a path to it). */
int galeview_test_gone(void);
int main(void) { return galeview_test_gone(); }
