// Entry of the TovikProj component library: the functions a host finds in it after loading it.
#include "live/control/TovikProj.h"

LECTURE_COM_SERVER(tovik::TovikProjServer)
