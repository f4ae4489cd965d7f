// Entry of the upgrade control panel.
#include <cstdio>

int main(int argc, char** argv)
{
    std::puts("upgradepanel: the control panel is not built yet.");
    return 1;
}
