/* The yardstick of the start-up figures: a static program that only exits. */
int main(void) { return 0; }
