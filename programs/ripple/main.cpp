// ripple: the ripple surface in perspective, top side green, underside brown.
#include "programs/driver.h"

int main()
{
    return program_main(ripple_settings);
}
