// Does nothing; its file carries a version stamp for the About window's tests.
int main()
{
    return 0;
}
