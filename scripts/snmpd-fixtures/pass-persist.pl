#!/usr/bin/perl
# Serves one fixture table to snmpd through its pass_persist protocol:
#   pass_persist <root> /usr/bin/perl pass-persist.pl <table file>
# A table line is "<OID> <type> <value>" with snmpd's pass type names
# (integer, gauge, counter, timeticks, ipaddress, objectid, string, and
# octet for bytes written as space-separated hex pairs, none for an empty
# value); "#" starts a comment line. Everything is read-only: a SET is
# answered not-writable.
# A table that changes is read again before the next request (a test
# rewrites it by renaming a new file over it). A row of type "silent" is
# not answered in time: the script waits the row's value in milliseconds,
# during which snmpd answers nobody, and then answers that there is no
# such object. Rows of type "rising" or "falling" are counters whose value
# is "<start> <per second>": they move that fast from the script's start,
# so two reads seconds apart differ however many readers share them.
use strict;
use warnings;
use Time::HiRes qw(sleep stat time);

$| = 1;

sub oid_key
{
   my ($oid) = @_;
   $oid =~ s/^\.//;
   return pack('N*', split(/\./, $oid));
}

my $file = shift @ARGV or die "usage: pass-persist.pl <table file>\n";
my %rows;
my @keys;
my $version = '';
my $started = time();

sub load_table
{
   my @status = stat($file);
   my $current = @status ? join(':', @status[1, 7, 9]) : '';
   return if $current eq $version;
   $version = $current;
   %rows = ();
   open(my $in, '<', $file) or die "pass-persist.pl: cannot read $file: $!\n";
   while (my $line = <$in>)
   {
      chomp $line;
      next if $line =~ /^\s*(#|$)/;
      my ($oid, $type, $value) = split(/\s+/, $line, 3);
      # An octet row without bytes is an empty octet string.
      $value = '' if !defined $value && defined $type && $type eq 'octet';
      die "pass-persist.pl: $file:$.: expected \"<OID> <type> <value>\"\n" unless defined $value;
      $oid = ".$oid" unless $oid =~ /^\./;
      $rows{oid_key($oid)} = [$oid, $type, $value];
   }
   close($in);
   # Packed big-endian elements compare as strings in OID order.
   @keys = sort keys %rows;
}
load_table();

sub answer
{
   my ($key) = @_;
   my $row = defined $key ? $rows{$key} : undef;
   if (defined $row && $row->[1] eq 'silent')
   {
      sleep($row->[2] / 1000);
      print "NONE\n";
   }
   elsif (defined $row && ($row->[1] eq 'rising' || $row->[1] eq 'falling'))
   {
      my ($start, $rate) = split(/\s+/, $row->[2]);
      my $moved = int((time() - $started) * $rate);
      my $value = $row->[1] eq 'rising' ? $start + $moved : ($start > $moved ? $start - $moved : 0);
      print "$row->[0]\ncounter\n$value\n";
   }
   elsif (defined $row)
   {
      print "$row->[0]\n$row->[1]\n$row->[2]\n";
   }
   else
   {
      print "NONE\n";
   }
}

# Binary search: the routing tables hold tens of thousands of rows.
sub next_key
{
   my ($after) = @_;
   my ($low, $high) = (0, scalar @keys);
   while ($low < $high)
   {
      my $middle = int(($low + $high) / 2);
      if ($keys[$middle] gt $after)
      {
         $high = $middle;
      }
      else
      {
         $low = $middle + 1;
      }
   }
   return $low < @keys ? $keys[$low] : undef;
}

while (my $command = <STDIN>)
{
   chomp $command;
   if ($command eq 'PING')
   {
      print "PONG\n";
   }
   elsif ($command eq 'get' || $command eq 'getnext')
   {
      my $oid = <STDIN>;
      last unless defined $oid;
      chomp $oid;
      load_table();
      my $key = oid_key($oid);
      answer($command eq "get" ? (exists $rows{$key} ? $key : undef) : next_key($key));
   }
   elsif ($command eq 'set')
   {
      <STDIN>;
      <STDIN>;
      print "not-writable\n";
   }
}
