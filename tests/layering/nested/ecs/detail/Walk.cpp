// Layering fixture: an indented include in a sub-folder of the world's library.
  #  include "scene/Parent.h"
