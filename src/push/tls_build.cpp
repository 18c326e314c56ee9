// Asio's TLS layer and Beast are compiled once, here, for the web clients.
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>
