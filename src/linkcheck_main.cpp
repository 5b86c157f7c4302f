// The link-check programs only link; they are never run.
int main() {
    return 0;
}
