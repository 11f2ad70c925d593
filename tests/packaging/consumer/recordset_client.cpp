// A client built from the installed headers alone: reads the recordset a member returns by name,
// as the README's table has it (RecordCount, Fields, Count, Item, Name, Value, EOF, MoveNext,
// MoveFirst, GetRows), and prints what it found.
#include <iostream>
#include <string>
#include <vector>

#include "calvexinary/client.h"

int main() {
  try {
    nw::ObjectPtr bus = nw::CreateObject("QuorvixNWBO.BusLogic");
    std::vector<nw::Variant> none;
    std::vector<nw::Variant> open{nw::Call(*bus, "GetConnectionString", none)};
    nw::ObjectPtr conn = nw::CreateObject("ADODB.Connection");
    nw::Call(*conn, "Open", open);
    std::vector<nw::Variant> every_space{"*", conn};
    const nw::Variant answered = nw::Call(*bus, "GetSpaceRecord", every_space);
    // A failed lookup answers Nothing.
    if (!answered.isObject() || !answered.object()) {
      std::cerr << "GetSpaceRecord answered no recordset\n";
      return 1;
    }
    nw::ObjectPtr rs = answered.object();
    std::cout << "RecordCount " << nw::Call(*rs, "RecordCount", none).lng() << '\n';

    nw::ObjectPtr fields = nw::Call(*rs, "Fields", none).object();
    const int32_t count = nw::Call(*fields, "Count", none).lng();
    std::cout << "Fields " << count << ':';
    for (int32_t i = 0; i < count; ++i) {
      std::vector<nw::Variant> index{i};
      std::cout << ' ' << nw::Call(*nw::Call(*fields, "Item", index).object(), "Name", none).str();
    }
    std::cout << '\n';

    // A Field's Value follows the recordset's current row.
    std::vector<nw::Variant> name{"space_capacity"};
    nw::ObjectPtr capacity = nw::Call(*fields, "Item", name).object();
    int32_t walked = 0;
    std::string first;
    for (; !nw::Call(*rs, "EOF", none).boolean(); nw::Call(*rs, "MoveNext", none), ++walked) {
      if (walked == 0) first = nw::Call(*capacity, "Value", none).str();
    }
    std::cout << "walked " << walked << ", the first space_capacity " << first << '\n';

    nw::Call(*rs, "MoveFirst", none);
    std::vector<nw::Variant> two{2};
    const nw::Variant rows = nw::Call(*rs, "GetRows", two);
    std::cout << "GetRows " << rows.array().ubound(1) + 1 << " x " << rows.array().ubound(2) + 1 << '\n';
  } catch (const nw::ComError& e) {
    std::cerr << "error " << e.number() << " (" << e.source() << "): " << e.description() << '\n';
    return 1;
  }
}
