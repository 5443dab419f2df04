// An empty program that exits with status 0 and measures nothing.
int main() {}
