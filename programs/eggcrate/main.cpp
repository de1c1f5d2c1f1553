// eggcrate: the egg-crate surface in perspective, top side green, underside white.
#include "programs/driver.h"

int main()
{
    return program_main(eggcrate_settings);
}
