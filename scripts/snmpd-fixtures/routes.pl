#!/usr/bin/perl
# Writes the routing tables of a router with <rows> routes as table files of
# pass-persist.pl in <folder>: inet-cidr.tbl (inetCidrRouteTable),
# cidr.tbl (ipCidrRouteTable) and forward.tbl (ipForwardTable) hold the same
# routes, and each table's metric names the table (1, 2, 3),
# so a reader can tell which one it got. Route 0 is the default route; route
# i > 0 is 10.<i / 256>.<i % 256>.0/24 via 172.16.0.<i % 250 + 1> on ifIndex
# i % 16 + 1, route type 4 (remote) and protocol 2 (local).
use strict;
use warnings;

my ($rows, $folder) = @ARGV;
die "usage: routes.pl <rows> <folder>\n" unless defined $folder;
my %out;
for my $table ('inet-cidr', 'cidr', 'forward')
{
   open($out{$table}, '>', "$folder/$table.tbl") or die "routes.pl: cannot write $folder/$table.tbl: $!\n";
}

sub route
{
   my ($i) = @_;
   my @destination = $i == 0 ? (0, 0, 0, 0) : (10, int($i / 256), $i % 256, 0);
   my @mask = $i == 0 ? (0, 0, 0, 0) : (255, 255, 255, 0);
   return (join('.', @destination), join('.', @mask), $i == 0 ? 0 : 24, '172.16.0.' . ($i % 250 + 1), $i % 16 + 1);
}

for my $i (0 .. $rows - 1)
{
   my ($destination, $mask, $prefix, $nextHop, $ifIndex) = route($i);
   # inetCidrRouteTable index: type, length, destination, prefix length,
   # policy (length 2: 0.0), next hop type, length, next hop.
   my $inet = "1.4.$destination.$prefix.2.0.0.1.4.$nextHop";
   print {$out{'inet-cidr'}} ".1.3.6.1.2.1.4.24.7.1.7.$inet integer $ifIndex\n";
   print {$out{'inet-cidr'}} ".1.3.6.1.2.1.4.24.7.1.8.$inet integer 4\n";
   print {$out{'inet-cidr'}} ".1.3.6.1.2.1.4.24.7.1.9.$inet integer 2\n";
   print {$out{'inet-cidr'}} ".1.3.6.1.2.1.4.24.7.1.12.$inet integer 1\n";
   my $cidr = "$destination.$mask.0.$nextHop";
   print {$out{cidr}} ".1.3.6.1.2.1.4.24.4.1.5.$cidr integer $ifIndex\n";
   print {$out{cidr}} ".1.3.6.1.2.1.4.24.4.1.6.$cidr integer 4\n";
   print {$out{cidr}} ".1.3.6.1.2.1.4.24.4.1.7.$cidr integer 2\n";
   print {$out{cidr}} ".1.3.6.1.2.1.4.24.4.1.11.$cidr integer 2\n";
   my $forward = "$destination.2.0.$nextHop";
   print {$out{forward}} ".1.3.6.1.2.1.4.24.2.1.2.$forward ipaddress $mask\n";
   print {$out{forward}} ".1.3.6.1.2.1.4.24.2.1.5.$forward integer $ifIndex\n";
   print {$out{forward}} ".1.3.6.1.2.1.4.24.2.1.6.$forward integer 4\n";
   print {$out{forward}} ".1.3.6.1.2.1.4.24.2.1.11.$forward integer 3\n";
}
close($_) for values %out;
