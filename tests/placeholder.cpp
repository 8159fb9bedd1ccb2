// An empty program whose main does nothing and returns zero.
int main(){}
