// Asio is compiled once, here, for the whole program.
#include <boost/asio/impl/src.hpp>
